// A replicant dragged by its handle says where it can land: over the
// container's drop zone the outline shows and the pointer says copy (a move
// within the container's own shelf), over the inspector, which takes no
// replicant, there is no outline and the pointer says no, and a drop there
// is refused: the dragged image goes back and nothing changes.

#include "Programs.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace programs;

namespace {

// The clock's handle in the demo window's content, and where in the clock
// it is pressed.
const int kHandleX = 125;
const int kHandleY = 55;
const BPoint kGrabOffset(115, 45);
// The drop zone's left top in the container window's content.
const BPoint kDropZoneOrigin(11, 33);

// The drag's own window, while it is shown.
uint32 DragWindow()
{
	std::string ids = gui::Run("xdotool search --onlyvisible --name '^drag$' 2>/dev/null");
	return uint32(strtoul(ids.c_str(), NULL, 10));
}

void MoveTo(int x, int y)
{
	gui::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05");
}

// Moves the held pointer there in a few steps.
void DragTo(int fromX, int fromY, int toX, int toY)
{
	for (int step = 1; step <= 5; step++)
		MoveTo(fromX + (toX - fromX) * step / 5, fromY + (toY - fromY) * step / 5);
}

class DragFeedbackGuiTest : public ProgramsTest {};

TEST_F(DragFeedbackGuiTest, ADragSaysWhereItCanLandAndARefusedDropGoesBack)
{
	// The shapes to tell apart, as the cursor theme has them.
	std::string move = gui::PointerShapeNamed({"dnd-move", "move", "fleur"});
	std::string copy = gui::PointerShapeNamed({"dnd-copy", "copy", "plus"});
	std::string refused = gui::PointerShapeNamed({"dnd-no-drop", "no-drop", "X_cursor"});
	ASSERT_NE(move, "");
	ASSERT_NE(move, copy);
	ASSERT_NE(move, refused);
	ASSERT_NE(copy, refused);

	Start({test::BinFolder() + "/Skevo"});
	Start({test::BinFolder() + "/DemoReplicants"});
	uint32 inspector = gui::FindWindowByTitle("Skevo", kTimeout);
	uint32 container = gui::FindWindowByTitle("Holdra", kTimeout);
	uint32 demo = gui::FindWindowByTitle("Demo Replicants", kTimeout);
	ASSERT_NE(inspector, 0u);
	ASSERT_NE(container, 0u);
	ASSERT_NE(demo, 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	gui::Run("xdotool windowmove --sync " + std::to_string(inspector) + " 40 60");
	gui::Run("xdotool windowmove --sync " + std::to_string(container) + " 480 420");
	for (uint32 window : {inspector, container, demo})
		EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(window, "_REPLICANTS_MESSENGER").empty(); }));
	gui::Geometry demoAt = {}, containerAt = {}, inspectorAt = {};
	ASSERT_TRUE(gui::GetGeometry(demo, &demoAt));
	ASSERT_TRUE(gui::GetGeometry(container, &containerAt));
	ASSERT_TRUE(gui::GetGeometry(inspector, &inspectorAt));
	const int handleX = demoAt.x + kHandleX, handleY = demoAt.y + kHandleY;
	const int zoneX = containerAt.x + 150, zoneY = containerAt.y + 110;
	const int listX = inspectorAt.x + 150, listY = inspectorAt.y + 100;

	// Pressed on the clock's handle and dragged over the drop zone: the
	// outline, and a copy.
	MoveTo(handleX, handleY);
	gui::Run("xdotool mousedown 1 sleep 0.2");
	DragTo(handleX, handleY, zoneX, zoneY);
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::PointerShape() == copy; }, 2000000))
		<< "over the drop zone the pointer is " << gui::PointerShape() << ", not a copy: " << copy;
	EXPECT_TRUE(gui::WaitUntil([] { return DragWindow() != 0; }, 2000000)) << "no outline over the drop zone";
	gui::Screenshot(0, "drag-over-drop-zone");

	// Over the inspector: no outline, and a no.
	DragTo(zoneX, zoneY, listX, listY);
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::PointerShape() == refused; }, 2000000))
		<< "over the inspector the pointer is " << gui::PointerShape() << ", not a no: " << refused;
	EXPECT_TRUE(gui::WaitUntil([] { return DragWindow() == 0; }, 2000000)) << "an outline over the inspector";
	gui::Screenshot(0, "drag-over-inspector");

	// Let go there, the image goes back towards the handle, and is gone.
	gui::Run("xdotool mouseup 1");
	double closest = 1e9;
	gui::WaitUntil(
		[&] {
			uint32 drag = DragWindow();
			gui::Geometry at = {};
			if (drag != 0 && gui::GetGeometry(drag, &at)) {
				double dx = at.x + kGrabOffset.x - handleX, dy = at.y + kGrabOffset.y - handleY;
				closest = std::min(closest, std::sqrt(dx * dx + dy * dy));
			}
			return false;
		},
		700000);
	double released = std::hypot(double(listX - handleX), double(listY - handleY));
	EXPECT_LT(closest, released * 0.8) << "the image did not go back: at best " << closest << " from the handle";
	EXPECT_TRUE(gui::WaitUntil([] { return DragWindow() == 0; }, 2000000)) << "the image stayed";
	EXPECT_TRUE(test::Ids(ContainerShelf()).empty());
	EXPECT_EQ(gui::WindowsOf(fStarted[0]).size(), 1u) << "the inspector did something with the drop";

	// Let go over the drop zone, it is copied there.
	MoveTo(handleX, handleY);
	gui::Run("xdotool mousedown 1 sleep 0.2");
	DragTo(handleX, handleY, zoneX, zoneY);
	gui::Run("sleep 0.2");
	gui::Run("xdotool mouseup 1");
	ASSERT_TRUE(gui::WaitUntil([] { return test::Ids(ContainerShelf()).size() == 1; })) << "the clock did not land";
	BMessage archive;
	std::vector<int32> ids = test::Ids(ContainerShelf());
	ASSERT_EQ(
		test::Send(ContainerShelf(), test::ByID(B_GET_PROPERTY, NULL, ids[0])).FindMessage("result", &archive), B_OK);
	BRect landed = archive.FindRect("_frame");

	// Its handle in the container moves it within the shelf.
	const int movedX = containerAt.x + int(kDropZoneOrigin.x + landed.right) - 4;
	const int movedY = containerAt.y + int(kDropZoneOrigin.y + landed.bottom) - 4;
	MoveTo(movedX, movedY);
	gui::Run("xdotool mousedown 1 sleep 0.2");
	DragTo(movedX, movedY, movedX + 60, movedY + 30);
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::PointerShape() == move; }, 2000000))
		<< "within the shelf it came from the pointer is " << gui::PointerShape() << ", not a move: " << move;
	EXPECT_NE(DragWindow(), 0u) << "no outline within the drop zone";
	gui::Run("xdotool mouseup 1");
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::vector<int32> now = test::Ids(ContainerShelf());
		BMessage moved;
		return now.size() == 1 &&
			test::Send(ContainerShelf(), test::ByID(B_GET_PROPERTY, NULL, now[0])).FindMessage("result", &moved) ==
			B_OK &&
			moved.FindRect("_frame").left > landed.left + 40;
	})) << "the clock was not moved";
	EXPECT_EQ(test::Ids(ContainerShelf()).size(), 1u);
}

} // namespace
