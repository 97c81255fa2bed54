// Answers 1, on which prog_main.cpp exits with 0; worker_b defines the same function, so a program
// links one of them.
int WORKER_Start() { return 1; }
