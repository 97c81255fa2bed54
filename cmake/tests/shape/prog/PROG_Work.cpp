// Takes no input and returns 0 at once.
int PROG_Work() { return 0; }
