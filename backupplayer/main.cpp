// The stand-alone backup player.
int main() { return 0; }
