#pragma once
// The experimental data a fit starts from: the file is read again before every fit, and a fit that
// compares with experimental data does not start on a file it cannot use.

#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"  // kExperimentalDataRefused

// Reads the experimental data file (its missing-file box shown by the reader). False, after one
// message naming the file (and the line where it went wrong), when the fit compares with
// experimental data and the file is missing, unreadable or damaged, or holds no experiment in use
// with points. fit is the fit's part of the run's inputs: its page's settings and the data file's
// name. The genetic algorithm's own task passes true: it compares with the data when the fitter
// page's switch says so, whatever method the page has chosen.
bool read_fit_experimental_data(const FitRunSettings& fit, bool geneticAlgorithm = false);
