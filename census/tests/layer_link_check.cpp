// The link check of a census layer: a program that holds every object of
// the layer's library (linked whole) and the libraries below it, so a
// reference to a layer above fails to link. It is built, never run.
int main() { return 0; }
