/*
 * Holds the fixed texts, captions and printf formats that the network tools show, grouped by the
 * designers and pools, the enzyme database, the graph analysis and the windows. Each one is an
 * inline constexpr pointer to a string literal, so every file that includes the header shares one
 * definition with no separate source file.
 */
#pragma once
// The texts and captions the network tools and their windows show. The buffer and temporary-file
// captions are the model store's, the open-model questions the task layer's.

// The designers and the pools.
inline constexpr const char* kMemoryText = "Memory";
inline constexpr const char* kRhsBufferFull = "Empty Buffer for RHS";
inline constexpr const char* kDeleteObsoleteRhsText = "Delete Obsolete RHS?";
inline constexpr const char* kMetaboliteDesignerCaption = "Velmora METABOLITE Designer";
inline constexpr const char* kFluxDesignerCaptionSuffix = " Flux Designer";
// Takes two int arguments, the numbers of the two columns exchanged.
inline constexpr const char* kColumnsSwappedFormat =
    "Columns %d<->%d have been swapped due to model consistency";
inline constexpr const char* kFastReactionsProductCaption = "Velmora Designer (Fast Reactions) Product";
inline constexpr const char* kFastReactionsCaption = "Velmora Designer (Fast Reactions)";
// Takes three ints in order: the reaction count, the compound count and the capacity.
inline constexpr const char* kNetworkTooLargeFormat =
    "The network (%d reactions, %d compounds) exceeds the tables' capacity of %d.";

// The enzyme data base.
inline constexpr const char* kEnzymeDbCaption = "EnzymeDB Parsing";
inline constexpr const char* kQuickEnzymeDbCaption = "Quick EnzymeDB Parsing";
// Takes one int, the maximum dimension; like the two load-failure texts below, it ends in a
// newline.
inline constexpr const char* kEnzymeDimensionExceededFormat =
    "Number of compounds or reactions exceeded maximum dimension: %d\nNot all reactions have been "
    "imported!\n";
inline constexpr const char* kEnzymeDbNotOpenedText =
    "EnzymeDB file could not be opened!\nNo records were loaded\n";
inline constexpr const char* kEnzymeDbMemoryText =
    "Memory allocation problem\nNot all information has been imported!\n";
inline constexpr const char* kEnzymeDbAllocationText = "Error allocating EnzymeDb memory";
inline constexpr const char* kEnzymeNodeText = "QENZYMEAddNode";

// The graph analysis.
inline constexpr const char* kNothingToAnalyzeText = "Nothing to analyze";
inline constexpr const char* kGraphOutputFileText = "Unable Open Graph Output File";
inline constexpr const char* kMatrixOutputFileText = "Unable Open Matrix Output File";
inline constexpr const char* kMatrixInputFileText = "Unable Open Matrix Input File";
inline constexpr const char* kCofactorsFileText = "Unable Open Cofactors Input File";

// The windows.
inline constexpr const char* kMechanismsDbText = "Enzyme Mechanisms DB";
inline constexpr const char* kNotAvailableCaption = "Not available for this version";
inline constexpr const char* kCreateEnzymeModelText =
    "This function is not implemented properly yet\nDo you still wish to try?";
inline constexpr const char* kCreateEnzymeModelCaption = "Create EnzymeDB model";
inline constexpr const char* kBufferedOutputText =
    "Some model need to be opened to look at buffered output\nDo you still wish to try?";
inline constexpr const char* kChooseActionText = "Choose what to do!";
inline constexpr const char* kChooseOutputText = "Choose where to output!";
inline constexpr const char* kListIdText = "ListID";
