// A program that is never run: only its resources are read, to find the
// replicant library they name (or do not name).
int main()
{
	return 0;
}
