// Writes the sample data sets into the folder given on the command line.
int main()
{
    return 0;
}
