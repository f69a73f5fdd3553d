1 1
time A R
0 1 2
1 0.5 1.5
