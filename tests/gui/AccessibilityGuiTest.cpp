// The programs as a screen reader meets them: on a private session bus
// with the accessibility bus, a client reads the inspector's and the
// container's trees, clicks a button, selects a list item, and hears the
// focus move and a list grow.

#include "Programs.h"

#include <Window.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace programs;

namespace {

// A node as the client prints it.
struct Node {
	int depth;
	std::string role, name, states, actions;

	bool Has(const char* state) const
	{
		return ("," + states + ",").find("," + std::string(state) + ",") != std::string::npos;
	}
};

std::vector<Node> Parse(const std::string& text)
{
	std::vector<Node> nodes;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		std::vector<std::string> fields;
		std::istringstream parts(line);
		std::string field;
		while (std::getline(parts, field, '\t'))
			fields.push_back(field);
		fields.resize(5);
		if (fields[0].empty() || !isdigit(uint8(fields[0][0])))
			continue;
		nodes.push_back(Node{std::stoi(fields[0]), fields[1], fields[2], fields[3], fields[4]});
	}
	return nodes;
}

const Node* Find(const std::vector<Node>& nodes, const std::string& role, const std::string& name)
{
	for (const Node& node : nodes) {
		if (node.role == role && node.name == name)
			return &node;
	}
	return nullptr;
}

// Whether the process runs a thread of that name.
bool HasThread(pid_t pid, const std::string& name)
{
	std::error_code error;
	for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
		std::string comm;
		std::getline(std::ifstream(task.path() / "comm"), comm);
		if (comm == name)
			return true;
	}
	return false;
}

class AccessibilityGuiTest : public ProgramsTest {
protected:
	virtual bool WithAccessibilityBus() const { return true; }

	void SetUp() override
	{
		ProgramsTest::SetUp();
		// A session bus of the test's own, and on it the accessibility
		// bus with its registry, as a desktop session starts them.
		std::string folder = std::string(getenv("HOME")) + "/bus";
		std::filesystem::create_directories(folder);
		std::ofstream(folder + "/session.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
												   "Configuration 1.0//EN\" "
												   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
												   "<busconfig><type>session</type><listen>unix:dir="
												<< folder
												<< "</listen><policy context=\"default\"><allow send_destination=\"*\" "
												   "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
												   "own=\"*\"/></policy></busconfig>\n";
		std::string started =
			gui::Run("dbus-daemon --config-file=" + folder + "/session.conf --fork --print-address=1 --print-pid=1");
		std::istringstream lines(started);
		std::string address, pid;
		std::getline(lines, address);
		std::getline(lines, pid);
		ASSERT_FALSE(address.empty()) << started;
		fBusPid = pid_t(std::stoi(pid));
		setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
		if (!WithAccessibilityBus())
			return;
		// The launcher in a process group of its own, so its bus and the
		// registry end with it.
		fLauncher = fork();
		if (fLauncher == 0) {
			setpgid(0, 0);
			execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately", (char*)NULL);
			_exit(127);
		}
		ASSERT_TRUE(gui::WaitUntil(
			[] {
				return gui::Run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
								"org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus")
						   .find("true") != std::string::npos;
			},
			kTimeout))
			<< "no accessibility bus";
	}

	void TearDown() override
	{
		ProgramsTest::TearDown();
		if (fLauncher > 0) {
			kill(-fLauncher, SIGTERM);
			if (!Ended(fLauncher, 3000000))
				kill(-fLauncher, SIGKILL);
			waitpid(fLauncher, NULL, WNOHANG);
			// What the bus started in the group.
			kill(-fLauncher, SIGKILL);
		}
		if (fBusPid > 0)
			kill(fBusPid, SIGKILL);
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		// The launcher names its bus on the root window; the next test's
		// programs must not find it.
		gui::Run("xprop -root -remove AT_SPI_BUS");
	}

	std::string Client(const std::string& arguments)
	{
		return gui::Run("timeout 30 /usr/bin/python3 " CLIENT_SCRIPT " " + arguments + " 2>&1");
	}

	std::vector<Node> Tree(const char* application) { return Parse(Client(std::string("tree ") + application)); }

	// Starts a listener for the events of a program (the inspector's unless
	// told), which ends by itself within the time bound given it; the file
	// it writes to.
	std::string Watch(const std::string& events, const std::string& program = "Skevo")
	{
		std::string heard = std::string(getenv("HOME")) + "/heard-" + program;
		gui::Run("timeout 20 /usr/bin/python3 " CLIENT_SCRIPT " watch " + program + " 15 " + events + " >" + heard +
			" 2>&1 &");
		EXPECT_TRUE(gui::WaitUntil([&] { return test::ReadFile(heard).find("ready") != std::string::npos; }, kTimeout));
		return heard;
	}

	// Starts the inspector, which launches the container.
	void StartPrograms()
	{
		fInspector = Start({test::BinFolder() + "/Skevo"});
		ASSERT_NE(gui::FindWindowByTitle("Skevo", kTimeout), 0u);
		ASSERT_NE(gui::FindWindowByTitle("Holdra", kTimeout), 0u);
		ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	}

	pid_t fBusPid = -1;
	pid_t fLauncher = -1;
	pid_t fInspector = -1;
};

TEST_F(AccessibilityGuiTest, AScreenReaderReadsBothProgramsTrees)
{
	StartPrograms();
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Reader note"), BPoint(4, 4)), B_OK);
	ASSERT_TRUE(InspectorListsBecome({"Reader note"}));

	std::vector<Node> container = Tree("Holdra");
	ASSERT_FALSE(container.empty());
	EXPECT_EQ(container[0].role, "application");
	ASSERT_NE(Find(container, "frame", "Holdra"), nullptr);
	EXPECT_EQ(Find(container, "frame", "Holdra")->depth, 1);
	ASSERT_NE(Find(container, "menu bar", ""), nullptr);
	for (const char* menu : {"File", "Edit"})
		EXPECT_NE(Find(container, "menu", menu), nullptr) << menu;
	const Node* quit = Find(container, "menu item", "Quit");
	ASSERT_NE(quit, nullptr);
	EXPECT_EQ(quit->actions, "click");
	const Node* test = Find(container, "push button", "Test Replicants");
	ASSERT_NE(test, nullptr);
	EXPECT_TRUE(test->Has("enabled"));
	EXPECT_EQ(test->actions, "click");
	EXPECT_NE(Find(container, "panel", "Reader note"), nullptr) << "the replicant on the shelf";

	EXPECT_TRUE(HasThread(fInspector, "accessibility"));
	std::vector<Node> inspector = Tree("Skevo");
	ASSERT_NE(Find(inspector, "frame", "Skevo"), nullptr);
	EXPECT_NE(Find(inspector, "menu", "File"), nullptr);
	EXPECT_NE(Find(inspector, "combo box", "Target Shelf:"), nullptr);
	const Node* remove = Find(inspector, "push button", "Delete");
	ASSERT_NE(remove, nullptr);
	EXPECT_FALSE(remove->Has("enabled")) << "nothing is selected";
	// The box is called by the menu field that is its label, right inside it.
	const Node* box = Find(inspector, "panel", "Target Shelf:");
	ASSERT_NE(box, nullptr);
	const Node* boxLabel = box + 1;
	ASSERT_LT(boxLabel, inspector.data() + inspector.size());
	EXPECT_EQ(boxLabel->role, "combo box");
	EXPECT_EQ(boxLabel->depth, box->depth + 1);
	// The lists in view order: the libraries, the container's executable
	// first, then the replicants.
	std::vector<size_t> lists;
	for (size_t i = 0; i < inspector.size(); i++) {
		if (inspector[i].role == "list")
			lists.push_back(i);
	}
	ASSERT_EQ(lists.size(), 2u);
	// Each named by the label above it.
	EXPECT_EQ(inspector[lists[0]].name, "Loaded Libraries:");
	EXPECT_EQ(inspector[lists[1]].name, "Loaded Replicants:");
	ASSERT_LT(lists[0] + 1, inspector.size());
	EXPECT_EQ(inspector[lists[0] + 1].role, "list item");
	EXPECT_EQ(inspector[lists[0] + 1].name, test::BinFolder() + "/Holdra");
	ASSERT_LT(lists[1] + 1, inspector.size());
	EXPECT_EQ(inspector[lists[1] + 1].role, "list item");
	EXPECT_EQ(inspector[lists[1] + 1].name, "Reader note");
	EXPECT_FALSE(inspector[lists[1] + 1].Has("selected"));
}

TEST_F(AccessibilityGuiTest, ClickAndSelectionDoWhatTheMouseDoes)
{
	StartPrograms();
	// Selecting a replicant enables "Delete", as a click on it does.
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Picked"), BPoint(4, 4)), B_OK);
	ASSERT_TRUE(InspectorListsBecome({"Picked"}));
	EXPECT_EQ(ButtonEnabled(kSkevo, "DeleteButton"), 0);
	EXPECT_EQ(Client("select Skevo 1 0"), "done\n");
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "DeleteButton") == 1; }));
	std::vector<Node> inspector = Tree("Skevo");
	const Node* remove = Find(inspector, "push button", "Delete");
	ASSERT_NE(remove, nullptr);
	EXPECT_TRUE(remove->Has("enabled")) << remove->states;

	BList teams;
	be_roster->GetAppList(kHoldra, &teams);
	ASSERT_EQ(teams.CountItems(), 1);
	team_id first = team_id(reinterpret_cast<intptr_t>(teams.ItemAt(0)));

	// "Test Replicants" ends the container; the inspector starts it again.
	EXPECT_EQ(Client("click Holdra 'push button' 'Test Replicants'"), "done\n");
	ASSERT_TRUE(gui::WaitUntil(
		[&] {
			BList now;
			be_roster->GetAppList(kHoldra, &now);
			return now.CountItems() == 1 && team_id(reinterpret_cast<intptr_t>(now.ItemAt(0))) != first;
		},
		kTimeout))
		<< "the container was not launched again";
	EXPECT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
}

TEST_F(AccessibilityGuiTest, TheClientHearsTheFocusMoveAndTheListGrow)
{
	StartPrograms();
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_FALSE(Tree("Skevo").empty());
	std::string heard =
		Watch("object:state-changed:focused object:children-changed window:activate object:state-changed:checked");
	auto contents = [&] { return test::ReadFile(heard); };

	// The container's window comes up last; the inspector's is activated.
	gui::Run("xdotool windowactivate --sync " + std::to_string(gui::FindWindowByTitle("Holdra")));
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	EXPECT_TRUE(gui::WaitUntil([&] { return contents().find("window:activate\tframe\tSkevo") != std::string::npos; }))
		<< contents();
	gui::PressKeys("Tab");
	EXPECT_TRUE(gui::WaitUntil([&] { return contents().find("object:state-changed:focused") != std::string::npos; }))
		<< contents();

	// The inspector's next tick lists the new replicant.
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Newcomer"), BPoint(4, 4)), B_OK);
	EXPECT_TRUE(gui::WaitUntil([&] {
		return contents().find("object:children-changed:add\tlist") != std::string::npos;
	})) << contents();

	// Another target in the pop-up marks its item.
	EXPECT_EQ(Client("click Skevo 'menu item' Deskbar"), "done\n");
	EXPECT_TRUE(gui::WaitUntil([&] {
		return contents().find("object:state-changed:checked\tmenu item\tDeskbar\t1") != std::string::npos;
	})) << contents();
}

TEST_F(AccessibilityGuiTest, AnAlertIsReadAndAnswered)
{
	StartPrograms();
	ASSERT_FALSE(Tree("Skevo").empty());
	std::string heard = Watch("object:children-changed window:create window:destroy");
	EXPECT_EQ(Client("click Skevo 'menu item' 'About…'"), "done\n");
	std::vector<Node> inspector;
	ASSERT_TRUE(gui::WaitUntil(
		[&] {
			inspector = Tree("Skevo");
			return Find(inspector, "push button", "OK") != nullptr;
		},
		kTimeout))
		<< "no alert";
	const Node* alert = nullptr;
	for (const Node& node : inspector) {
		if (node.role == "alert")
			alert = &node;
	}
	ASSERT_NE(alert, nullptr);
	EXPECT_EQ(alert->depth, 1);
	// Called by its title, the program's name; its text is a label.
	EXPECT_EQ(alert->name, "Skevo");
	const Node* text = nullptr;
	for (const Node& node : inspector) {
		if (node.role == "label" && node.name.rfind("Skevo, a replicant inspector", 0) == 0)
			text = &node;
	}
	EXPECT_NE(text, nullptr) << "the alert's text as a label";

	// A screen reader hears it come, as from other toolkits.
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::string events = test::ReadFile(heard);
		return events.find("object:children-changed:add\tapplication\tSkevo") != std::string::npos &&
			events.find("window:create\talert") != std::string::npos;
	})) << test::ReadFile(heard);

	EXPECT_EQ(Client("click Skevo 'push button' OK"), "done\n");
	EXPECT_TRUE(gui::WaitUntil([&] { return Find(Tree("Skevo"), "push button", "OK") == nullptr; }, kTimeout))
		<< "the alert stayed";
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::string events = test::ReadFile(heard);
		return events.find("object:children-changed:remove\tapplication\tSkevo") != std::string::npos &&
			events.find("window:destroy") != std::string::npos;
	})) << test::ReadFile(heard);
}

TEST_F(AccessibilityGuiTest, AScreenReaderHearsEveryKeyFirstAndMayTakeOne)
{
	StartPrograms();
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_FALSE(Tree("Skevo").empty());
	std::string heard = std::string(getenv("HOME")) + "/keys";
	// It takes F10, the key that opens the menus, and leaves the others.
	pid_t reader = gui::Spawn(
		{"/bin/sh", "-c", "exec timeout 20 /usr/bin/python3 " CLIENT_SCRIPT " keys 15 F10 >" + heard + " 2>&1"});
	ASSERT_GT(reader, 0);
	ASSERT_TRUE(gui::WaitUntil([&] { return test::ReadFile(heard).find("ready") != std::string::npos; }, kTimeout))
		<< test::ReadFile(heard);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	gui::PressKeys("a F10");
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::string keys = test::ReadFile(heard);
		return keys.find("press\ta\n") != std::string::npos && keys.find("release\ta\n") != std::string::npos &&
			keys.find("press\tF10\n") != std::string::npos;
	})) << test::ReadFile(heard);
	EXPECT_EQ(gui::OpenMenuOf(fInspector, 1000000), 0u) << "the window saw the key the screen reader took";

	// A key it leaves works as before: Tab moves the focus, and F10 opens
	// the menus once the reader is gone.
	kill(reader, SIGTERM);
	EXPECT_TRUE(Ended(reader, 5000000));
	gui::PressKeys("F10");
	EXPECT_NE(gui::OpenMenuOf(fInspector), 0u) << "F10 did nothing without the screen reader";
	gui::PressKeys("Escape");
}

// What the client reads of one node, by field.
std::map<std::string, std::string> Fields(const std::string& text)
{
	std::map<std::string, std::string> fields;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		size_t tab = line.find('\t');
		if (tab != std::string::npos && !isdigit(uint8(line[0])))
			fields[line.substr(0, tab)] = line.substr(tab + 1);
		else if (tab != std::string::npos)
			fields["node"] = line;
	}
	return fields;
}

// A demo clock with its handle, as the demo program archives one.
BMessage ClockWithHandle(const char* name)
{
	BMessage clock = test::ClockArchive(name);
	clock.AddInt32("_flags", int32(B_WILL_DRAW));
	BMessage handle(B_ARCHIVED_OBJECT);
	handle.AddString("class", "BDragger");
	handle.AddString("_name", "_dragger_");
	handle.AddRect("_frame", BRect(112, 42, 119, 49));
	handle.AddInt32("_flags", int32(B_WILL_DRAW));
	clock.AddMessage("_views", &handle);
	return clock;
}

// A replicant with no control of its own reads as what it drew, the clock
// its time, and tells when that changes; two of one name are told apart by
// their number; a handle reads as the handle of its replicant, the shelf's
// view as a shelf, and a view with nothing to say is left out.
TEST_F(AccessibilityGuiTest, AReplicantReadsAsWhatItDrewAndViewsAsWhatTheyAre)
{
	StartPrograms();
	for (BPoint where : {BPoint(4, 4), BPoint(4, 64)})
		ASSERT_EQ(test::Create(ContainerShelf(), ClockWithHandle("DemoClock"), where), B_OK);
	ASSERT_TRUE(InspectorListsBecome({"DemoClock", "DemoClock"}));
	std::vector<Node> container = Tree("Holdra");
	const Node* first = Find(container, "panel", "DemoClock 1 of 2");
	ASSERT_NE(first, nullptr) << Client("tree Holdra");
	EXPECT_NE(Find(container, "panel", "DemoClock 2 of 2"), nullptr);
	const Node* handle = first + 1;
	ASSERT_LT(handle, container.data() + container.size());
	EXPECT_EQ(handle->role, "push button");
	EXPECT_EQ(handle->name, "Handle of DemoClock");
	EXPECT_TRUE(handle->Has("focusable"));
	EXPECT_EQ(handle->actions, "click");
	EXPECT_NE(Find(container, "panel", "Replicant shelf"), nullptr) << "the drop zone";

	auto time = [&] { return Fields(Client("read Holdra panel 'DemoClock 1 of 2'"))["text"]; };
	std::string shown = time();
	EXPECT_EQ(shown.size(), 8u) << shown;
	EXPECT_TRUE(shown.size() == 8 && shown[2] == ':' && shown[5] == ':') << shown;
	std::string heard = Watch("object:text-changed", "Holdra");
	EXPECT_TRUE(gui::WaitUntil([&] { return time() != shown; }, 3000000)) << "the time stays " << shown;
	EXPECT_TRUE(gui::WaitUntil([&] {
		return test::ReadFile(heard).find("object:text-changed:insert\tpanel\tDemoClock 1 of 2") != std::string::npos;
	})) << test::ReadFile(heard);
	// Its action opens the handle's menu.
	EXPECT_EQ(Client("click Holdra 'push button' 'Handle of DemoClock'"), "done\n");
	pid_t holdra = 0;
	{
		BList teams;
		be_roster->GetAppList(kHoldra, &teams);
		holdra = teams.IsEmpty() ? 0 : pid_t(reinterpret_cast<intptr_t>(teams.ItemAt(0)));
	}
	EXPECT_NE(gui::OpenMenuOf(holdra), 0u) << "the handle's action opened no menu";
	gui::PressKeys("Escape");

	// The corners between the inspector's scroll bars say nothing, and are
	// not there; every nameless panel holds something.
	std::vector<Node> inspector = Tree("Skevo");
	ASSERT_FALSE(inspector.empty());
	for (size_t i = 0; i < inspector.size(); i++) {
		if (inspector[i].role != "panel" || !inspector[i].name.empty())
			continue;
		EXPECT_TRUE(i + 1 < inspector.size() && inspector[i + 1].depth > inspector[i].depth)
			<< "an empty, nameless panel at " << i;
	}
}

// A menu of the menu bar has an action that opens it.
TEST_F(AccessibilityGuiTest, AMenuOfTheMenuBarOpensByItsAction)
{
	StartPrograms();
	std::vector<Node> tree = Tree("Skevo");
	const Node* edit = Find(tree, "menu", "Edit");
	ASSERT_NE(edit, nullptr);
	EXPECT_EQ(edit->actions, "click");
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	EXPECT_EQ(Client("click Skevo menu Edit"), "done\n");
	EXPECT_NE(gui::OpenMenuOf(fInspector), 0u) << "the action opened no menu";
	gui::PressKeys("Escape Escape");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(fInspector, 0) == 0; }));
}

// Before any menu opened, its items read enabled or not as the menu shows
// them: only About and Quit.
TEST_F(AccessibilityGuiTest, AMenuThatNeverOpenedReadsAsItWouldShow)
{
	StartPrograms();
	for (const char* program : {"Skevo", "Holdra"}) {
		SCOPED_TRACE(program);
		std::vector<Node> tree;
		EXPECT_TRUE(gui::WaitUntil([&] {
			tree = Tree(program);
			const Node* item = Find(tree, "menu item", "New");
			return item != nullptr && !item->Has("enabled");
		})) << "New reads as enabled";
		for (const char* item : {"New", "Open\u2026", "Save", "Save As\u2026", "Undo", "Cut", "Copy", "Paste"}) {
			const Node* node = Find(tree, "menu item", item);
			ASSERT_NE(node, nullptr) << item;
			EXPECT_FALSE(node->Has("enabled")) << item;
		}
		for (const char* item : {"About\u2026", "Quit"}) {
			const Node* node = Find(tree, "menu item", item);
			ASSERT_NE(node, nullptr) << item;
			EXPECT_TRUE(node->Has("enabled")) << item;
		}
	}
}

// Of a list longer than its view, only the items in view are showing, and
// scrolled to its end the last ones are and the first are not.
TEST_F(AccessibilityGuiTest, AScrolledListShowsOnlyTheItemsInView)
{
	StartPrograms();
	BMessenger shelf = ContainerShelf();
	std::vector<std::string> names;
	for (int i = 0; i < 20; i++) {
		names.push_back("Note " + std::to_string(i));
		ASSERT_EQ(test::Create(shelf, test::PlainArchive(names.back().c_str()), BPoint(4, 4 + i)), B_OK);
	}
	ASSERT_TRUE(InspectorListsBecome(names));
	auto showing = [&] {
		std::vector<std::string> shown;
		for (const Node& node : Tree("Skevo")) {
			if (node.role == "list item" && node.name.rfind("Note ", 0) == 0 && node.Has("showing"))
				shown.push_back(node.name);
		}
		return shown;
	};
	std::vector<std::string> before = showing();
	ASSERT_FALSE(before.empty());
	EXPECT_LT(before.size(), 10u) << "more showing than the list holds in view";
	EXPECT_EQ(before.front(), "Note 0");
	EXPECT_EQ(std::find(before.begin(), before.end(), "Note 19"), before.end());

	// Scrolled to the end from the keyboard.
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	auto listFocused = [&] {
		return Fields(Client("read Skevo list 'Loaded Replicants:'"))["node"].find("focused") != std::string::npos;
	};
	for (int i = 0; i < 6 && !listFocused(); i++)
		gui::PressKeys("Tab");
	ASSERT_TRUE(listFocused());
	gui::PressKeys("End");
	std::vector<std::string> after;
	EXPECT_TRUE(gui::WaitUntil(
		[&] {
			after = showing();
			return !after.empty() && after.back() == "Note 19";
		},
		kTimeout))
		<< "the end of the list is not showing";
	EXPECT_LT(after.size(), 10u);
	EXPECT_EQ(std::find(after.begin(), after.end(), "Note 0"), after.end()) << "the first item still showing";
}

TEST_F(AccessibilityGuiTest, TheMenusHighlightIsHeardAsTheFocusMoves)
{
	StartPrograms();
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_FALSE(Tree("Skevo").empty());
	std::string heard = Watch("object:state-changed:focused");
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	gui::PressKeys("F10");
	ASSERT_NE(gui::OpenMenuOf(fInspector), 0u);
	gui::PressKeys("Down Down");
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::string events = test::ReadFile(heard);
		return events.find("object:state-changed:focused\tmenu item\tAbout…\t1") != std::string::npos &&
			events.find("object:state-changed:focused\tmenu item\tAbout…\t0") != std::string::npos;
	})) << test::ReadFile(heard);
	// Closed, the focus is heard back on the window's control.
	size_t before = test::ReadFile(heard).size();
	gui::PressKeys("Escape Escape");
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::string events = test::ReadFile(heard).substr(before);
		return events.find("\t1\n") != std::string::npos && events.find("menu item") == std::string::npos;
	})) << test::ReadFile(heard);
	// A shortcut reads as the menu shows it.
	EXPECT_EQ(Fields(Client("read Skevo 'menu item' Quit"))["description"], "Ctrl+Q");
}

TEST_F(AccessibilityGuiTest, ThePopUpReadsAsAComboBoxWithItsValue)
{
	StartPrograms();
	ASSERT_FALSE(Tree("Skevo").empty());
	std::string read = Client("read Skevo 'combo box' 'Target Shelf:'");
	std::map<std::string, std::string> combo = Fields(read);
	EXPECT_EQ(combo["text"], "Holdra Window") << read;
	// The value is the place of the chosen item among the pop-up's.
	EXPECT_EQ(combo["value"], "0") << read;
	EXPECT_NE(combo["node"].find("\tpress"), std::string::npos) << combo["node"];
	std::string heard = Watch("object:property-change:accessible-value object:text-changed");
	EXPECT_EQ(Client("click Skevo 'menu item' Deskbar"), "done\n");
	EXPECT_TRUE(gui::WaitUntil(
		[&] { return Fields(Client("read Skevo 'combo box' 'Target Shelf:'"))["text"] == "Deskbar"; }, kTimeout));
	EXPECT_TRUE(gui::WaitUntil([&] {
		return test::ReadFile(heard).find("object:property-change:accessible-value\tcombo box") != std::string::npos;
	})) << test::ReadFile(heard);
	// Its action opens the pop-up.
	EXPECT_EQ(Client("click Skevo 'combo box' 'Target Shelf:'"), "done\n");
	EXPECT_NE(gui::OpenMenuOf(fInspector), 0u);
	gui::PressKeys("Escape");
}

TEST_F(AccessibilityGuiTest, AListsCurrentItemIsHeardWithItsPlace)
{
	StartPrograms();
	for (const char* name : {"First", "Second", "Third"})
		ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive(name), BPoint(4, 4)), B_OK);
	ASSERT_TRUE(InspectorListsBecome({"First", "Second", "Third"}));
	std::string heard = Watch("object:state-changed:focused object:active-descendant-changed");
	EXPECT_EQ(Client("select Skevo 1 1"), "done\n");
	std::map<std::string, std::string> second = Fields(Client("read Skevo 'list item' Second"));
	EXPECT_EQ(second["index"], "1");
	EXPECT_EQ(second["of"], "3");
	EXPECT_EQ(second["text"], "Second");
	// With the list focused, moving in it is heard.
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	std::vector<Node> tree = Tree("Skevo");
	int32 tabs = 0;
	for (int i = 0; i < 12 && !Fields(Client("read Skevo list 'Loaded Replicants:'"))["node"].empty() &&
		 Fields(Client("read Skevo list 'Loaded Replicants:'"))["node"].find("focused") == std::string::npos;
		 i++, tabs++)
		gui::PressKeys("Tab");
	gui::PressKeys("Down");
	EXPECT_TRUE(gui::WaitUntil([&] {
		return test::ReadFile(heard).find("object:state-changed:focused\tlist item\tThird\t1") != std::string::npos;
	})) << test::ReadFile(heard)
		<< " after " << tabs << " tabs";
}

// Windows of the test's own process: one kept busy for a second delays
// only its own answers; one held for 10 s does not keep a client new to
// the bus from the application's name and another window's tree. (One
// test: the process's bridge stays on the first bus it found.)
TEST_F(AccessibilityGuiTest, ABusyWindowDelaysOnlyItsOwnAnswers)
{
	BWindow* busy = new BWindow(BRect(100, 100, 299, 199), "Busy", B_TITLED_WINDOW, 0);
	BWindow* calm = new BWindow(BRect(400, 100, 599, 199), "Calm", B_TITLED_WINDOW, 0);
	for (BWindow* window : {busy, calm}) {
		BView* panel = new BView(window->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		for (int i = 0; i < 20; i++)
			panel->AddChild(new BView(BRect(0, i * 5, 10, i * 5 + 4), "part", B_FOLLOW_NONE, 0));
		window->AddChild(panel);
		window->Show();
	}
	std::string home = getenv("HOME");
	std::string program = program_invocation_short_name;
	std::string trigger = home + "/trigger", heard = home + "/timed";
	gui::Run(
		"timeout 30 /usr/bin/python3 " CLIENT_SCRIPT " time " + program + " " + trigger + " >" + heard + " 2>&1 &");
	bool ready = gui::WaitUntil([&] { return test::ReadFile(heard).find("ready") != std::string::npos; }, kTimeout);
	std::atomic<bool> locked{false}, release{false};
	auto hold = [&](int hundredths) {
		return std::thread([&, hundredths] {
			if (busy->Lock()) {
				locked = true;
				test::WaitFor([&] { return release.load(); }, hundredths * 10000);
				busy->Unlock();
			}
		});
	};
	std::thread holder = hold(100);
	test::WaitFor([&] { return locked.load(); }, 10000000, 1000);
	std::ofstream(trigger) << "go";
	bool timed = gui::WaitUntil([&] { return test::ReadFile(heard).find("1\t") != std::string::npos; }, kTimeout);
	holder.join();

	// Held for 10 s, and a new client.
	locked = false;
	holder = hold(1000);
	test::WaitFor([&] { return locked.load(); }, 10000000, 1000);
	std::string answer = Client("fresh " + program + " Calm");
	release = true;
	holder.join();
	for (BWindow* window : {busy, calm}) {
		if (window->Lock())
			window->Quit();
	}
	ASSERT_TRUE(ready) << test::ReadFile(heard);
	ASSERT_TRUE(timed) << test::ReadFile(heard);

	// The frames in the order they were made: the busy one first.
	std::istringstream lines(test::ReadFile(heard));
	std::string line;
	std::map<int, int> took;
	while (std::getline(lines, line)) {
		size_t tab = line.find('\t');
		if (tab != std::string::npos && isdigit(uint8(line[0])))
			took[std::stoi(line)] = std::stoi(line.substr(tab + 1));
	}
	ASSERT_EQ(took.size(), 2u) << test::ReadFile(heard);
	EXPECT_GE(took[0], 200) << "the busy window answered while busy";
	EXPECT_LT(took[0], 900) << "the answer waited for the busy window";
	EXPECT_LT(took[1], 200) << "the other window waited for the busy one";

	std::map<std::string, int> fresh;
	std::istringstream answers(answer);
	while (std::getline(answers, line)) {
		std::vector<std::string> fields;
		std::istringstream parts(line);
		std::string field;
		while (std::getline(parts, field, '\t'))
			fields.push_back(field);
		if (fields.size() == 3 && !fields[2].empty() && isdigit(uint8(fields[2][0])))
			fresh[fields[0]] = std::stoi(fields[2]);
	}
	ASSERT_EQ(fresh.count("name"), 1u) << answer;
	ASSERT_EQ(fresh.count("tree"), 1u) << answer;
	EXPECT_NE(answer.find("name\t" + program), std::string::npos) << answer;
	EXPECT_NE(answer.find("tree\t22\t"), std::string::npos) << "the other window's tree, whole: " << answer;
	EXPECT_LT(fresh["name"], 1000) << answer;
	EXPECT_LT(fresh["tree"], 1000) << answer;
}

// A session bus without the accessibility bus: the programs run as
// without any bus, and nothing of the bridge stays.
class WithoutAccessibilityBusGuiTest : public AccessibilityGuiTest {
protected:
	bool WithAccessibilityBus() const override { return false; }
};

TEST_F(WithoutAccessibilityBusGuiTest, NothingIsStartedAndTheProgramsRunAsBefore)
{
	StartPrograms();
	gui::Run("sleep 1");
	EXPECT_FALSE(HasThread(fInspector, "accessibility"));
	EXPECT_NE(gui::Run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
					   "org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus")
				  .find("false"),
		std::string::npos)
		<< "the accessibility bus was started";
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Plain"), BPoint(4, 4)), B_OK);
	EXPECT_TRUE(InspectorListsBecome({"Plain"}));
}

} // namespace
