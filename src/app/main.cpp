// Entry point: start-up, main loop and shutdown.
int main() { return 0; }
