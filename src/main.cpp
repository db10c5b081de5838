// Process entry (the window layer lands next).
int main() { return 0; }
