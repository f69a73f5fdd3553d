#pragma once
// NIST Statistical Reference Datasets, nonlinear regression
// (https://www.itl.nist.gov/div898/strd/nls/nls_main.shtml); the data are a work of the U.S. Government and
// in the public domain.
//
// Eight of the reference problems, used by the parameter-fitting tests as an independent oracle: the two
// starting vectors, the certified parameter values with their standard deviations, the certified residual
// sum of squares and the observations, all with the digits NIST prints. The data files list y before x;
// here the two columns are kept as separate x and y arrays in the files' row order. The difficulty is the
// level NIST assigns. Each model is given twice: as expression text (parameters b1..bK, predictor x,
// assigning y) and as a native function taking a 1-based parameter array (b[1]..b[K]).

#include <cmath>
#include <vector>

struct NistProblem {
  const char* name;
  const char* difficulty;                      // "lower", "average" or "higher"
  const char* modelText;                       // "y = ...;"
  double (*model)(const double* b, double x);  // b is 1-based: b[1]..b[K]
  int parameterCount;
  std::vector<double> start1, start2, certified, certifiedStdDev;  // 0-based vectors of K
  double certifiedRss;
  std::vector<double> x, y;
};

inline const std::vector<NistProblem>& NistProblems() {
  static const std::vector<NistProblem> problems = {
      {"Misra1a",
       "lower",
       "y = b1*(1-exp(-b2*x));",
       [](const double* b, double x) { return b[1] * (1 - std::exp(-b[2] * x)); },
       2,
       {500, 0.0001},                         // start 1
       {250, 0.0005},                         // start 2
       {2.3894212918E+02, 5.5015643181E-04},  // certified values
       {2.7070075241E+00, 7.2668688436E-06},  // certified standard deviations
       1.2455138894E-01,                      // certified residual sum of squares
       // x (14 observations)
       {77.6E0, 114.9E0, 141.1E0, 190.8E0, 239.9E0, 289.0E0, 332.8E0, 378.4E0, 434.8E0, 477.3E0, 536.8E0,
        593.1E0, 689.1E0, 760.0E0},
       // y
       {10.07E0, 14.73E0, 17.94E0, 23.93E0, 29.61E0, 35.18E0, 40.02E0, 44.82E0, 50.76E0, 55.05E0, 61.01E0,
        66.40E0, 75.47E0, 81.78E0}},
      {"Chwirut2",
       "lower",
       "y = exp(-b1*x)/(b2+b3*x);",
       [](const double* b, double x) { return std::exp(-b[1] * x) / (b[2] + b[3] * x); },
       3,
       {0.1, 0.01, 0.02},                                       // start 1
       {0.15, 0.008, 0.010},                                    // start 2
       {1.6657666537E-01, 5.1653291286E-03, 1.2150007096E-02},  // certified values
       {3.8303286810E-02, 6.6621605126E-04, 1.5304234767E-03},  // certified standard deviations
       5.1304802941E+02,                                        // certified residual sum of squares
       // x (54 observations)
       {0.500E0, 1.000E0, 1.750E0, 3.750E0, 5.750E0, 0.875E0, 2.250E0, 3.250E0, 5.250E0, 0.750E0, 1.750E0,
        2.750E0, 4.750E0, 0.625E0, 1.250E0, 2.250E0, 4.250E0, .500E0,  3.000E0, .750E0,  3.000E0, 1.500E0,
        6.000E0, 3.000E0, 6.000E0, 1.500E0, 3.000E0, .500E0,  2.000E0, 4.000E0, .750E0,  2.000E0, 5.000E0,
        .750E0,  2.250E0, 3.750E0, 5.750E0, 3.000E0, .750E0,  2.500E0, 4.000E0, .750E0,  2.500E0, 4.000E0,
        .750E0,  2.500E0, 4.000E0, .500E0,  6.000E0, 3.000E0, .500E0,  2.750E0, .500E0,  1.750E0},
       // y
       {92.9000E0, 57.1000E0, 31.0500E0, 11.5875E0, 8.0250E0,  63.6000E0, 21.4000E0, 14.2500E0, 8.4750E0,
        63.8000E0, 26.8000E0, 16.4625E0, 7.1250E0,  67.3000E0, 41.0000E0, 21.1500E0, 8.1750E0,  81.5000E0,
        13.1200E0, 59.9000E0, 14.6200E0, 32.9000E0, 5.4400E0,  12.5600E0, 5.4400E0,  32.0000E0, 13.9500E0,
        75.8000E0, 20.0000E0, 10.4200E0, 59.5000E0, 21.6700E0, 8.5500E0,  62.0000E0, 20.2000E0, 7.7600E0,
        3.7500E0,  11.8100E0, 54.7000E0, 23.7000E0, 11.5500E0, 61.3000E0, 17.7000E0, 8.7400E0,  59.2000E0,
        16.3000E0, 8.6200E0,  81.0000E0, 4.8700E0,  14.6200E0, 81.7000E0, 17.1700E0, 81.3000E0, 28.9000E0}},
      {
          "DanWood",
          "lower",
          "y = b1*pow(x,b2);",
          [](const double* b, double x) { return b[1] * std::pow(x, b[2]); },
          2,
          {1, 5},                                                  // start 1
          {0.7, 4},                                                // start 2
          {7.6886226176E-01, 3.8604055871E+00},                    // certified values
          {1.8281973860E-02, 5.1726610913E-02},                    // certified standard deviations
          4.3173084083E-03,                                        // certified residual sum of squares
          {1.309E0, 1.471E0, 1.490E0, 1.565E0, 1.611E0, 1.680E0},  // x (6 observations)
          {2.138E0, 3.421E0, 3.597E0, 4.340E0, 4.882E0, 5.660E0}   // y
      },
      {"Misra1b",
       "lower",
       "y = b1*(1-pow(1+b2*x/2,-2));",
       [](const double* b, double x) { return b[1] * (1 - std::pow(1 + b[2] * x / 2, -2)); },
       2,
       {500, 0.0001},                         // start 1
       {300, 0.0002},                         // start 2
       {3.3799746163E+02, 3.9039091287E-04},  // certified values
       {3.1643950207E+00, 4.2547321834E-06},  // certified standard deviations
       7.5464681533E-02,                      // certified residual sum of squares
       // x (14 observations)
       {77.6E0, 114.9E0, 141.1E0, 190.8E0, 239.9E0, 289.0E0, 332.8E0, 378.4E0, 434.8E0, 477.3E0, 536.8E0,
        593.1E0, 689.1E0, 760.0E0},
       // y
       {10.07E0, 14.73E0, 17.94E0, 23.93E0, 29.61E0, 35.18E0, 40.02E0, 44.82E0, 50.76E0, 55.05E0, 61.01E0,
        66.40E0, 75.47E0, 81.78E0}},
      {"Eckerle4",
       "higher",
       "y = (b1/b2)*exp(-0.5*((x-b3)/b2)*((x-b3)/b2));",
       [](const double* b, double x) {
         return (b[1] / b[2]) * std::exp(-0.5 * ((x - b[3]) / b[2]) * ((x - b[3]) / b[2]));
       },
       3,
       {1, 10, 500},                                            // start 1
       {1.5, 5, 450},                                           // start 2
       {1.5543827178E+00, 4.0888321754E+00, 4.5154121844E+02},  // certified values
       {1.5408051163E-02, 4.6803020753E-02, 4.6800518816E-02},  // certified standard deviations
       1.4635887487E-03,                                        // certified residual sum of squares
       // x (35 observations)
       {400.000000E0, 405.000000E0, 410.000000E0, 415.000000E0, 420.000000E0, 425.000000E0, 430.000000E0,
        435.000000E0, 436.500000E0, 438.000000E0, 439.500000E0, 441.000000E0, 442.500000E0, 444.000000E0,
        445.500000E0, 447.000000E0, 448.500000E0, 450.000000E0, 451.500000E0, 453.000000E0, 454.500000E0,
        456.000000E0, 457.500000E0, 459.000000E0, 460.500000E0, 462.000000E0, 463.500000E0, 465.000000E0,
        470.000000E0, 475.000000E0, 480.000000E0, 485.000000E0, 490.000000E0, 495.000000E0, 500.000000E0},
       // y
       {0.0001575E0, 0.0001699E0, 0.0002350E0, 0.0003102E0, 0.0004917E0, 0.0008710E0, 0.0017418E0,
        0.0046400E0, 0.0065895E0, 0.0097302E0, 0.0149002E0, 0.0237310E0, 0.0401683E0, 0.0712559E0,
        0.1264458E0, 0.2073413E0, 0.2902366E0, 0.3445623E0, 0.3698049E0, 0.3668534E0, 0.3106727E0,
        0.2078154E0, 0.1164354E0, 0.0616764E0, 0.0337200E0, 0.0194023E0, 0.0117831E0, 0.0074357E0,
        0.0022732E0, 0.0008800E0, 0.0004579E0, 0.0002345E0, 0.0001586E0, 0.0001143E0, 0.0000710E0}},
      {"MGH09",
       "higher",
       "y = b1*(x*x+x*b2)/(x*x+x*b3+b4);",
       [](const double* b, double x) { return b[1] * (x * x + x * b[2]) / (x * x + x * b[3] + b[4]); },
       4,
       {25, 39, 41.5, 39},                                                        // start 1
       {0.25, 0.39, 0.415, 0.39},                                                 // start 2
       {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},  // certified values
       // certified standard deviations
       {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
       3.0750560385E-04,  // certified residual sum of squares
       // x (11 observations)
       {4.000000E+00, 2.000000E+00, 1.000000E+00, 5.000000E-01, 2.500000E-01, 1.670000E-01, 1.250000E-01,
        1.000000E-01, 8.330000E-02, 7.140000E-02, 6.250000E-02},
       // y
       {1.957000E-01, 1.947000E-01, 1.735000E-01, 1.600000E-01, 8.440000E-02, 6.270000E-02, 4.560000E-02,
        3.420000E-02, 3.230000E-02, 2.350000E-02, 2.460000E-02}},
      {"Thurber",
       "higher",
       "y = (b1+b2*x+b3*x*x+b4*x*x*x)/(1+b5*x+b6*x*x+b7*x*x*x);",
       [](const double* b, double x) {
         return (b[1] + b[2] * x + b[3] * x * x + b[4] * x * x * x) /
                (1 + b[5] * x + b[6] * x * x + b[7] * x * x * x);
       },
       7,
       {1000, 1000, 400, 40, 0.7, 0.3, 0.03},  // start 1
       {1300, 1500, 500, 75, 1, 0.4, 0.05},    // start 2
       // certified values
       {1.2881396800E+03, 1.4910792535E+03, 5.8323836877E+02, 7.5416644291E+01, 9.6629502864E-01,
        3.9797285797E-01, 4.9727297349E-02},
       // certified standard deviations
       {4.6647963344E+00, 3.9571156086E+01, 2.8698696102E+01, 5.5675370270E+00, 3.1333340687E-02,
        1.4984928198E-02, 6.5842344623E-03},
       5.6427082397E+03,  // certified residual sum of squares
       // x (37 observations)
       {-3.067E0, -2.981E0, -2.921E0, -2.912E0, -2.840E0, -2.797E0, -2.702E0, -2.699E0, -2.633E0, -2.481E0,
        -2.363E0, -2.322E0, -1.501E0, -1.460E0, -1.274E0, -1.212E0, -1.100E0, -1.046E0, -0.915E0, -0.714E0,
        -0.566E0, -0.545E0, -0.400E0, -0.309E0, -0.109E0, -0.103E0, 0.010E0,  0.119E0,  0.377E0,  0.790E0,
        0.963E0,  1.006E0,  1.115E0,  1.572E0,  1.841E0,  2.047E0,  2.200E0},
       // y
       {80.574E0,   84.248E0,   87.264E0,   87.195E0,   89.076E0,   89.608E0,   89.868E0,   90.101E0,
        92.405E0,   95.854E0,   100.696E0,  101.060E0,  401.672E0,  390.724E0,  567.534E0,  635.316E0,
        733.054E0,  759.087E0,  894.206E0,  990.785E0,  1090.109E0, 1080.914E0, 1122.643E0, 1178.351E0,
        1260.531E0, 1273.514E0, 1288.339E0, 1327.543E0, 1353.863E0, 1414.509E0, 1425.208E0, 1421.384E0,
        1442.962E0, 1464.350E0, 1468.705E0, 1447.894E0, 1457.628E0}},
      {
          "BoxBOD",
          "higher",
          "y = b1*(1-exp(-b2*x));",
          [](const double* b, double x) { return b[1] * (1 - std::exp(-b[2] * x)); },
          2,
          {1, 1},                                // start 1
          {100, 0.75},                           // start 2
          {2.1380940889E+02, 5.4723748542E-01},  // certified values
          {1.2354515176E+01, 1.0455993237E-01},  // certified standard deviations
          1.1680088766E+03,                      // certified residual sum of squares
          {1, 2, 3, 5, 7, 10},                   // x (6 observations)
          {109, 149, 149, 191, 213, 224}         // y
      },
  };
  return problems;
}
