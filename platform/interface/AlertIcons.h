#pragma once

#include <Alert.h>
#include <View.h>

namespace BPrivate {

// The side of the square an alert icon is drawn in.
constexpr float kAlertIconSize = 32;

// The strip down an alert's left side with the icon of its type on it, in
// our own drawing: an "i" in a blue circle (info), a lit bulb (idea), a "!"
// in a yellow triangle (warning), a "!" on a red octagon (stop); nothing
// for B_EMPTY_ALERT.
class AlertIconView : public BView {
public:
	AlertIconView(BRect frame, alert_type type);

	virtual void Draw(BRect updateRect);

	// The icon alone, with its top left at where, in the view's coordinates.
	static void DrawIcon(BView* view, alert_type type, BPoint where);
	// Right of the strip and the icon: where an alert's text may start.
	static float ContentLeft(alert_type type);

private:
	alert_type fType;
};

} // namespace BPrivate
