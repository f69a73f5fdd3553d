#pragma once
// The experimental data test: for every experiment in use, whether the model's initial state agrees
// with its right-hand-side text once the experiment's values are applied (compound and pool values
// after the initial-value pass against those after the right-hand-side pass). Each result goes to
// the experimental-data grid through the engine host ("true" when nothing differs at all).

// Always 0.
int test_expdata();
