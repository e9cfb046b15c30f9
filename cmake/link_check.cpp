// The link check's program: it does nothing; linking it with one folder library whole, and the folders
// below that one, is the check (cmake/link_check.cmake).
int main()
{
    return 0;
}
