#pragma once
// The texts the diagram editor's message boxes show. The clipboard and reference boxes carry the
// program's title (ProgramTitle) as caption; the reference texts take the reference as %1.

inline constexpr const char* kCopyToClipboardFailedText = "Error copy to clipboard";
inline constexpr const char* kPasteFromClipboardFailedText = "Error paste out clipboard";
inline constexpr const char* kReferenceNotWebAddressText =
    "The reference \"%1\" is not a web address (http or https) and is not opened.";
inline constexpr const char* kOpenReferenceText = "Open the reference \"%1\" in the web browser?";
inline constexpr const char* kCannotCopyTextStart = "Cannot copy ";
inline constexpr const char* kCannotCopyTextMiddle = " to ";
// A copied picture whose name a different file of the folder has: folder, name, picture, new name.
inline constexpr const char* kPictureRenamedText =
    "%1 already holds a different %2: the picture %3 is kept there as %4.";
inline constexpr const char* kSaveChangesText = "Save changes?";
// The font dialog's choice that the texts cannot be drawn in; %1 is the family.
inline constexpr const char* kFontNotFoundText =
    "The font \"%1\" in this style is not on the system: texts in it are drawn in Arial.";
