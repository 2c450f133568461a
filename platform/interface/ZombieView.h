#pragma once

#include <View.h>

#include <string>

namespace BPrivate {

// What a shelf shows in place of a replicant it could not bring to life: a
// bordered grey box with the class name the archive gave. It is never
// archived itself; the shelf keeps and writes back the original archive.
class B_PRIVATE_EXPORT ZombieView : public BView {
public:
	ZombieView(BRect frame, const char* className);

	virtual void Draw(BRect updateRect);

	const char* ClassName() const { return fClassName.c_str(); }

private:
	std::string fClassName;
};

} // namespace BPrivate
