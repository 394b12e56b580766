// The program that one library is linked into on its own, whole, with only
// the libraries it names (cmake/targets.cmake): it links only when the
// library calls nothing outside them. It is never run.
int main() { return 0; }
