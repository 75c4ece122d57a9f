// Screen texts: the game's own, and those of a translation package standing
// in for them, formats included.

#include "wendle_fixtures.h"

#include <map>

using namespace WendleTest;
using Olm::OlmEngine;

namespace {

class FakePackage : public Olm::TranslationPackage {
public:
	explicit FakePackage(std::map<std::string, std::string> strings) : _strings(std::move(strings)) {}
	bool load(const Common::FSNode &, const Common::String &) override { return true; }
	const char *getString(const Common::String &key) const override {
		const auto it = _strings.find(key.c_str());
		return it == _strings.end() ? nullptr : it->second.c_str();
	}
	void applyTranslatedTitleMenu(Graphics::Surface &) override {}
	void applyTranslatedStillImage(Graphics::Surface &, int) override {}
	void applyTranslatedComputerButtons(Graphics::Surface &) override {}
	void applyTranslatedComputerCard(Graphics::Surface &, const Common::String &) override {}

private:
	std::map<std::string, std::string> _strings;
};

std::string utf8(const Common::U32String &text) {
	return text.encode().c_str();
}

TEST(SafeFormats, AllowOnlyTheIntsTheCallerPasses) {
	const struct {
		const char *format;
		int ints;
		bool safe;
	} cases[] = {
		{"Slot %d", 1, true},      {"100%% full, slot %03d", 1, true}, {"no conversion", 1, true},
		{"%d and %d", 1, false},   {"%s", 1, false},                   {"%n", 1, false},
		{"%*d", 1, false},         {"%ld", 1, false},                  {"trailing %", 1, false},
		{"%d:%d %d:%02d", 4, true}, {"%d:%d %d:%02d %d", 4, false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Olm::isSafeIntFormat(c.format, c.ints), c.safe) << c.format;
}

class WendleTexts : public EngineFixture {
protected:
	OlmEngine &start(std::map<std::string, std::string> strings) {
		writeGame({assign(0x00, 6)});
		OlmEngine &vm = startEngine();
		vm._translation = std::make_unique<FakePackage>(std::move(strings));
		vm._translationLoaded = true;
		return vm;
	}
};

TEST_F(WendleTexts, APackageReplacesTextsItHasAndKeepsTheRest) {
	OlmEngine &vm = start({{"scene_choices.1.0", "Regarder"}, {"map.3", ""}, {"system.title_exit_confirm", "Quitter ?"}});
	bool translated = false;
	EXPECT_EQ(utf8(vm.translateTextForDisplay(Olm::kTextTranslationSceneChoice, 1, 0, Common::U32String("Look"),
	                                          &translated)),
	          "Regarder");
	EXPECT_TRUE(translated);
	EXPECT_EQ(utf8(vm.translateTextForDisplay(Olm::kTextTranslationMap, 3, 0, Common::U32String("Park"), &translated)),
	          "Park"); // an empty text counts as missing
	EXPECT_FALSE(translated);
	EXPECT_EQ(utf8(vm.translateSystemTextForDisplay("title_exit_confirm", Common::U32String("Quit?"))), "Quitter ?");
	vm._translationLoaded = false;
	EXPECT_EQ(utf8(vm.translateSystemTextForDisplay("title_exit_confirm", Common::U32String("Quit?"))), "Quit?");
}

TEST_F(WendleTexts, ATranslatedFormatIsUsedOnlyWhenItAsksForOneInt) {
	OlmEngine &vm = start({{"system.save_slot_empty", "Vide %d"}, {"system.no_save_data", "%s%s%s"}});
	EXPECT_EQ(utf8(vm.formatSystemTextForDisplay("save_slot_empty", "E%d", 3)), "Vide 3");
	EXPECT_EQ(utf8(vm.formatSystemTextForDisplay("no_save_data", "None %d", 3)), "None 3");
	vm._translationLoaded = false;
	EXPECT_EQ(utf8(vm.formatSystemTextForDisplay("save_slot_empty", "E%d", 3)), "E3");
}

TEST_F(WendleTexts, ClockTextsFillTheirPlaceholders) {
	OlmEngine &vm = start({{"system.save_slot_occupied", "{slot}: 11/{day} {hour12}:{min} {ampm} ({hour24})"}});
	EXPECT_EQ(utf8(vm.formatSystemClockTextForDisplay("save_slot_occupied", "%d %d %d:%02d", 2, 3, 1500)),
	          "2: 11/13 1:00 AM (1)");
	vm._translationLoaded = false;
	EXPECT_EQ(utf8(vm.formatSystemClockTextForDisplay("save_slot_occupied", "%d %d %d:%02d", 2, 3, 1500)),
	          "2 3 25:00");
}

} // namespace
