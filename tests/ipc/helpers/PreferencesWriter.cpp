// Keeps a settings store as a program does: "preferences_writer LETTER
// SIZE [LIMIT]" loads "Writer/preferences" and prints what its string "Big"
// held ("held L N": N bytes, all the letter L; "held mixed N"; "held
// nothing"), sets "Big" to SIZE bytes of LETTER, prints "saving" and saves
// by deleting the store, then prints "saved". With LIMIT no file it writes
// may grow past that many bytes: a write beyond fails, as on a full disk.

#include "TPreferences.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

int main(int argc, char** argv)
{
	if ((argc != 3 && argc != 4) || strlen(argv[1]) != 1)
		return 2;
	if (argc == 4) {
		signal(SIGXFSZ, SIG_IGN);
		rlimit limit = {rlim_t(atoll(argv[3])), rlim_t(atoll(argv[3]))};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			return 2;
	}
	TPreferences* store = new TPreferences("Writer/preferences");
	const char* held = NULL;
	if (store->InitCheck() != B_OK || store->FindString("Big", &held) != B_OK || held[0] == '\0')
		printf("held nothing\n");
	else {
		size_t length = strlen(held);
		bool whole = strspn(held, std::string(1, held[0]).c_str()) == length;
		if (whole)
			printf("held %c %zu\n", held[0], length);
		else
			printf("held mixed %zu\n", length);
	}
	std::string big(size_t(atol(argv[2])), argv[1][0]);
	store->SetString("Big", big.c_str());
	printf("saving\n");
	fflush(stdout);
	delete store;
	printf("saved\n");
	return 0;
}
