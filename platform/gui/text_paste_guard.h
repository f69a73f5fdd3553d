#pragma once
// Pastes into the application's editable text boxes (QTextEdit, QPlainTextEdit) go through one
// guard. The boxes' own paste takes the first format of what the clipboard or the X selection offers
// without asking whether there is one; with no selection owner, or an empty clipboard, there is none
// and the paste crashed the program. The guard does the paste itself: it inserts the text (the rich
// text where the box takes it) that is there, where the box's own paste would put it, and nothing
// when there is none.

// From now on a middle-button click or a paste key in any editable text box of the application
// pastes through the guard. A second call changes nothing.
void GuardTextPastes();
