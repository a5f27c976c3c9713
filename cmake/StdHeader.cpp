// Compiles the libraries' and fuzz replays' precompiled header of standard
// headers (corvane_std_header in cmake/Corvane.cmake).
int main() { return 0; }
