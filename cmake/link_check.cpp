// Linked with one library whole, and only with the libraries it names, by
// qv_link_check: a symbol that none of them defines fails the build.
int main() { return 0; }
