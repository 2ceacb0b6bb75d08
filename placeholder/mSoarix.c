/* The placeholder device program: it exists only to carry a version resource. */
int main(void) {
    return 0;
}
