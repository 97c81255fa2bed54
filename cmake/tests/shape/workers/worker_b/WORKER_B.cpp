// Answers 2, on which prog_main.cpp exits with 1.
int WORKER_Start() { return 2; }
