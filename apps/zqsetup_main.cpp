// zqsetup: writes the game's configuration file and the BBS's batch file.
int main() { return 1; }
