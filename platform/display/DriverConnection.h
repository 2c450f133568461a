#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace BPrivate {

// A back end's one connection for the whole process, opened on first use
// and tried only once; its driver's lock guards it.
template <typename Connection>
class DriverConnection {
public:
	DriverConnection() : fTeam(getpid()) {}
	~DriverConnection()
	{
		if (fConnection == NULL)
			return;
		if (getpid() != fTeam) {
			// A forked child has none of its parent's threads, nor its
			// reader: what the parent's objects are, the child leaves
			// alone.
			(void)fConnection.release();
			return;
		}
		// Windows still open at the end of the process, a lost display's
		// among them, keep their connection, kept where it is still found.
		bool unused = fConnection->CountRoutes() == 0;
		fConnection->Close(unused);
		if (!unused)
			sKept = fConnection.release();
	}

	// NULL when it cannot be opened, Failure() saying why.
	Connection* Open()
	{
		if (!fTried) {
			fTried = true;
			std::unique_ptr<Connection> connection(new Connection);
			if (connection->Open())
				fConnection = std::move(connection);
			else
				fFailure = connection->Failure();
		}
		return fConnection.get();
	}
	// As it is now, opened or not.
	Connection* Get() const { return fConnection.get(); }
	const std::string& Failure() const { return fFailure; }
	// The process it was opened in.
	pid_t Team() const { return fTeam; }

private:
	static inline Connection* sKept = NULL;

	std::unique_ptr<Connection> fConnection;
	bool fTried = false;
	std::string fFailure;
	pid_t fTeam;
};

} // namespace BPrivate
