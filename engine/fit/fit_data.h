#pragma once
// The experimental data a fit starts from: the file is read again before every fit, and a fit that
// compares with experimental data does not start on a file it cannot use.

// Reads the experimental data file (its missing-file box shown by the reader). False, after one
// message naming the file (and the line where it went wrong), when the fit compares with
// experimental data and the file is missing, unreadable or damaged, or holds no experiment in use
// with points.
bool read_fit_experimental_data();
