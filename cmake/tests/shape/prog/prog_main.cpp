// Turns the linked worker's answer into the exit code: 1 gives 0, any other value gives 1.
int WORKER_Start();

int main() { return WORKER_Start() == 1 ? 0 : 1; }
