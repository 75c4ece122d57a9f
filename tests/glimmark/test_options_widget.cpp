// The engine's page of the game options.

#include "host_fixture.h"

#include "common/config-manager.h"
#include "gui/theme.h"
#include "gui/widgets.h"

#include "metaengine.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::GlimmarkOptionsWidget;

class OptionsWidgetTest : public HostFixture {
protected:
	// Sets the platform to segacd before building, because the meta engine returns no page for
	// other platforms (the pc case in the first test gets nullptr); dynamic_cast gives null if the
	// page is not a GlimmarkOptionsWidget, so callers ASSERT_NE before using it.
	GlimmarkOptionsWidget *build() {
		ConfMan.set("platform", "segacd", kTarget);
		GUI::OptionsContainerWidget *widget = meta.buildEngineOptionsWidget(&boss, "GameOptions_Engine", kTarget);
		return dynamic_cast<GlimmarkOptionsWidget *>(widget);
	}
	// Looks a child up by name and static_casts it to W with no type check, so the caller must
	// name the right widget class; the tests pass both full names ("GlimmarkOptionsWidget.X") and
	// short ones.
	template<class W>
	W *child(GUI::Widget *container, const char *name) {
		return static_cast<W *>(static_cast<GUI::OptionsContainerWidget *>(container)->findWidget(name));
	}
	Glimmark::GlimmarkMetaEngine meta;
	// The parent handed to buildEngineOptionsWidget; only its name, "dialog", is set.
	GUI::GuiObject boss{"dialog"};
};

TEST_F(OptionsWidgetTest, OnlyTheMegaCDGetsThePage) {
	// Switching to pc first shows the page is refused, then build() switches back to segacd and
	// gets one.
	ConfMan.set("platform", "pc", kTarget);
	EXPECT_EQ(meta.buildEngineOptionsWidget(&boss, "GameOptions_Engine", kTarget), nullptr);
	EXPECT_NE(build(), nullptr);
}

TEST_F(OptionsWidgetTest, ControlsLabelsAndEntries) {
	GlimmarkOptionsWidget *widget = build();
	ASSERT_NE(widget, nullptr);
	EXPECT_EQ(widget->getDialogLayout(), "GlimmarkOptionsWidget");
	auto *label = child<GUI::StaticTextWidget>(widget, "GlimmarkOptionsWidget.ButtonRemapLabel");
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->getLabel(), Common::U32String("Buttons Config:"));
	EXPECT_EQ(label->getAlign(), Graphics::kTextAlignEnd);
	auto *popup = child<GUI::PopUpWidget>(widget, "GlimmarkOptionsWidget.ButtonRemapPopup");
	ASSERT_NE(popup, nullptr);
	// Six remap choices; the popup starts on entry 0 before load() has read any setting.
	ASSERT_EQ(popup->numEntries(), 6);
	EXPECT_EQ(popup->getEntries()[3].label, Common::U32String("A - Cancel, B - Select/Shoot, C - Draw Blaster"));
	EXPECT_EQ(popup->getEntries()[5].tag, 5u);
	EXPECT_EQ(popup->getSelected(), 0);
	// Pairs each checkbox's widget name with its expected label; streaming b.name into the ASSERT
	// tells which box is missing.
	struct Box {
		const char *name;
		const char *label;
	};
	const Box boxes[] = {{"GlimmarkOptionsWidget.EnableLightgunBox", "Enable Lightgun"},
	                     {"GlimmarkOptionsWidget.MonoSoundBox", "Mono Sound Mode"},
	                     {"GlimmarkOptionsWidget.MouseControlBox", "Enable Mouse Control"}};
	for (const Box &b : boxes) {
		auto *box = child<GUI::CheckboxWidget>(widget, b.name);
		ASSERT_NE(box, nullptr) << b.name;
		EXPECT_EQ(box->getLabel(), Common::U32String(b.label));
	}
}

TEST_F(OptionsWidgetTest, LoadAndSaveTheSettings) {
	GlimmarkOptionsWidget *widget = build();
	ASSERT_NE(widget, nullptr);
	// With nothing stored for the target, load then save writes defaults: controller_conf 0 and
	// all three booleans present and false.
	widget->load();
	EXPECT_TRUE(widget->save());
	EXPECT_EQ(ConfMan.getInt("controller_conf", kTarget), 0);
	for (const char *key : {"lightgun_usage", "disable_stereo", "mouse_control"}) {
		ASSERT_TRUE(ConfMan.hasKey(key, kTarget)) << key;
		EXPECT_FALSE(ConfMan.getBool(key, kTarget)) << key;
	}

	// Stored values must show in the controls after a second load: popup index 4 and the mono box
	// ticked.
	ConfMan.setInt("controller_conf", 4, kTarget);
	ConfMan.setBool("disable_stereo", true, kTarget);
	widget->load();
	EXPECT_EQ(child<GUI::PopUpWidget>(widget, "ButtonRemapPopup")->getSelected(), 4);
	EXPECT_TRUE(child<GUI::CheckboxWidget>(widget, "MonoSoundBox")->getState());
	// A change made in the page itself reaches the config only through save(); controller_conf
	// stays 4 because the popup was left as loaded.
	child<GUI::CheckboxWidget>(widget, "MouseControlBox")->setState(true);
	widget->save();
	EXPECT_TRUE(ConfMan.getBool("mouse_control", kTarget));
	EXPECT_EQ(ConfMan.getInt("controller_conf", kTarget), 4);
}

TEST_F(OptionsWidgetTest, LayoutOrder) {
	GlimmarkOptionsWidget *widget = build();
	ASSERT_NE(widget, nullptr);
	GUI::ThemeEval eval;
	// The layout order differs from the order the boxes are checked in above: mono sound comes
	// before the lightgun box.
	widget->defineLayout(eval, "GameOptions_Engine.Container", "");
	const Common::Array<Common::String> order = eval.widgetOrder("GameOptions_Engine.Container");
	const std::vector<std::string> want = {"ButtonRemapLabel", "ButtonRemapPopup", "MonoSoundBox", "EnableLightgunBox",
	                                       "MouseControlBox"};
	// Checks the size first so the loop below never indexes past the end of order.
	ASSERT_EQ(order.size(), want.size());
	for (size_t i = 0; i < want.size(); i++)
		EXPECT_EQ(std::string(order[i].c_str()), want[i]);
}

} // namespace
