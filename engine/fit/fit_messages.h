#pragma once
// The texts and captions the fitter's message boxes show. Hooke-Jeeves and the nested fit end
// with the same messages; their iteration counts are formatted as each keeps them.

inline constexpr const char* kFitOkCaption = "Fitting: OK";
inline constexpr const char* kFitMinimumCaption = "Fitting: Minimum Achieved";
inline constexpr const char* kFitUserBreakCaption = "Fitting: User Break";
inline constexpr const char* kFunctionalTooSmallText = " Functional Value is too small \n";
inline constexpr const char* kMinimumAchievedText = "Minimum Achieved\n";
inline constexpr const char* kStepTooSmallFormat = " Step too small #Calls %ld \n Least square Minimum %e \n";
inline constexpr const char* kIterationsMaxFormat = " No.Iterations =Max %ld  \nChiSq= %e ";
inline constexpr const char* kUserBreakFormat = " No. Iterations %ld  SS= %e \n";
inline constexpr const char* kNestedStepTooSmallFormat =
    " Step too small #Calls %7.0e \n Least square Minimum %e \n";
inline constexpr const char* kNestedIterationsMaxFormat = " No.Iterations =Max %7.0e  \nChiSq= %e ";
inline constexpr const char* kNestedUserBreakFormat = " No. Iterations %7.0e  SS= %e \n";

inline constexpr const char* kInitialValuesFileText = "ini.c";
inline constexpr const char* kOutputFileUnwritableCaption = "Unable Open OutPut File";
inline constexpr const char* kParametersAtLimitsText = "//Some parameters seemed to reach their limits!";
