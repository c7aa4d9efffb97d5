// The database installer.
int main() { return 0; }
