#pragma once

#include <Message.h>
#include <View.h>

#include <string>

namespace BPrivate {

// What a shelf shows in place of a replicant it could not bring to life: a
// bordered grey box with the class name the archive gave and why, and a
// handle whose menu tells the whole reason, tries again or removes it. It
// archives as the original archive, so dragged elsewhere it is the
// replicant it stands for; the shelf keeps and writes back that archive,
// which outlives the zombie.
class B_PRIVATE_EXPORT ZombieView : public BView {
public:
	// Named as the replicant it stands for.
	ZombieView(
		BRect frame, const char* name, const char* className, const std::string& reason, const BMessage* archive);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	virtual void Draw(BRect updateRect);
	virtual void AboutRequested();

	const char* ClassName() const { return fClassName.c_str(); }
	const std::string& Reason() const { return fReason; }

private:
	// The text cut at a character so that it fits width, with an ellipsis.
	std::string _Fitted(const std::string& text, float width) const;

	std::string fClassName;
	std::string fReason;
	const BMessage* fArchive;
	// The lines as last fitted, and the width they were fitted to.
	std::string fFitted[2];
	float fFittedWidth;
	bool fFittedTwoLines;
};

} // namespace BPrivate
