// The link check of one area: this program holds nothing of its own. Its executable links
// every object of the area's libraries, and the libraries below it, so a function of a higher
// area that one of them still calls leaves an undefined symbol and fails the build.
int main()
{
    return 0;
}
