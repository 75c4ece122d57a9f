// The rules of the drink mixing: the loop that waits for the player, the
// three actions, the colour of the mix and how it is judged.

#include "chapter5/scene5130.h"

#include "backend/system.h"
#include "common/events.h"

#include "font.h"
#include "game_strings.h"
#include "gameplay_state.h"
#include "velmora.h"

#include <algorithm>

namespace Velmora {

namespace {

// Indices into the gameplay state's sceneFlags; kFlagCocktailRed is the first of three consecutive
// flags that applyDrinkPalette fills with red, green and blue.
const uint16 kFlagTransformed = 366;
const uint16 kFlagMixResult = 372;
const uint16 kFlagCocktailRed = 373;
// isRightCocktail accepts any transformed flag at or above this stage; the next two values are
// what runOpenTapAction writes to kFlagMixResult.
const uint8 kTransformedStage = 2;
const uint8 kOrdinaryMix = 1;
const uint8 kRightCocktail = 2;

// runOpenTapAction speaks variant 0, 1 or 2 (the pour count) before each pour and kMixingVariant
// after the third; runMixResultAction then speaks closing and closing+1, so 4 and 5 after an
// ordinary mix and 6 and 7 after the right one.
const uint16 kBartenderCue = 4;
const uint8 kMixingVariant = 3;
const uint8 kOrdinaryClosingVariant = 4;
const uint8 kRightClosingVariant = 6;
const uint8 kPoursPerMix = 3;

const uint16 kTurnSample = 36;
const uint16 kMixingSample = 32;
const uint16 kServedSample = 33;
const uint8 kEffectVolume = 50;

// The drink change waits in 10-ms steps, moves the selector a frame every 40 ms up to frame 13,
// and scrolls the strip a row every 20 ms for 16 rows, one drink's height in the 240-row strip of
// 15 drinks.
const uint32 kStepMillis = 10;
const uint32 kSelectorMillis = 40;
const uint32 kStripMillis = 20;
const uint8 kSelectorLastFrame = 13;
const uint32 kStripSteps = 16;
const uint32 kPourMillis = 40;
const uint8 kTapLastFrame = 28;
const uint8 kPourLastFrame = 26;
const uint8 kMixingLastFrame = 98;
const uint32 kMixingMillis = 10;
const uint8 kCocktailLastFrame = 25;
const uint32 kCocktailMillis = 20;
// Colour 209 is the mix darkened by 12 per channel and clamped at zero, so {57, 45, 7} gives {45,
// 33, 0}.
const uint8 kShadeDrop = 12;

const int kCaptionY = 456;
const uint8 kCaptionColour = 252;

struct DrinkColour {
	int16 r, g, b;
};

/** Each drink's colour; a red of -1 marks a drink without one. */
const DrinkColour kCocktailDrinkColors[16] = {
	{18, 0, 0},   {-1, -1, -1}, {30, 19, 6},  {63, 32, 53}, {57, 45, 7},  {-1, -1, -1}, {59, 60, 51}, {63, 31, 0},
	{57, 57, 0},  {48, 8, 0},   {31, 14, 14}, {31, 31, 31}, {26, 16, 0},  {-1, -1, -1}, {57, 45, 7},  {-1, -1, -1},
};
// Used when none of the poured drinks has a colour. The right cocktail takes kRightCocktailColour
// instead of an average, and kRecipe is the set of drinks it needs, in any order.
const DrinkColour kColourlessMix = {57, 57, 57};
const DrinkColour kRightCocktailColour = {24, 48, 60};
const uint8 kRecipe[] = {11, 12, 14};

} // namespace

// Each recipe drink must occur among the three pour slots, so only drinks 11, 12 and 14 in any
// order pass, and a repeated drink fails. All three slots are read, so the answer only means
// something after the third pour.
bool Scene5130::isRightCocktail() const {
	// The recipe works once the hotel is transformed, whatever stage of the
	// transformation the story has moved on to since.
	if (_engine->gameplayState().sceneFlags[kFlagTransformed] < kTransformedStage)
		return false;
	const uint8 *end = _pouredDrinks + kPoursPerMix;
	return std::all_of(std::begin(kRecipe), std::end(kRecipe),
	                   [&](uint8 drink) { return std::find(_pouredDrinks, end, drink) != end; });
}

// One pass per 10-ms frame. _clickedAction is cleared and input is enabled only while beginFrame
// runs, so an action set there is acted on exactly once before hovering and timers are refreshed.
void Scene5130::runMixerLoop() {
	VelmoraCursor &cursor = _engine->cursor();
	cursor.enterInteractiveMode();
	cursor.updatePosition(g_system->getEventManager()->getMousePos());
	_hoveredAction = actionAtCursor();
	while (!stopped()) {
		TimedPresentationLoop loop(*this, kStepMillis, kStepMillis, false);
		_clickedAction = kNoAction;
		_inputEnabled = true;
		const bool began = loop.beginFrame();
		_inputEnabled = false;
		if (!began)
			break;
		if (_clickedAction != kNoAction) {
			// The cursor leaves interactive mode while an action animates and returns only if the
			// mixing goes on.
			cursor.leaveInteractiveMode();
			if (_clickedAction == kChangeDrink)
				runChangeDrinkAction();
			else if (_clickedAction == kOpenTap)
				runOpenTapAction();
			else
				_leaveRequested = true;
			// A skip during any action ends the whole mixing, not just that animation.
			if (_skipRequested)
				_leaveRequested = true;
			if (stopped())
				break;
			cursor.enterInteractiveMode();
		}
		_hoveredAction = actionAtCursor();
		composeFrame();
		presentFrame();
		advanceFrameTimers(loop.finishFrame());
	}
	cursor.leaveInteractiveMode();
}

void Scene5130::drawCaption() {
	VelmoraFont *font = _engine->font();
	if (_hoveredAction == kNoAction || !font || !font->isLoaded() || _subtitle.visible)
		return;
	const VelmoraGameStrings &strings = _engine->gameStrings();
	const char *text = _hoveredAction == kChangeDrink ? strings.changeDrink
	                   : _hoveredAction == kOpenTap   ? strings.openTap
	                                                  : strings.stopMakingCocktails;
	const Common::String caption(text ? text : "");
	if (caption.empty())
		return;
	font->shadowColor = 0;
	const int width = font->getStringWidth(caption);
	// Centred in a 638-pixel line: a 200-pixel caption starts at x = 219, and a caption wider than
	// 638 pixels is clamped to 0.
	const int x = MAX(0, (638 - width) / 2);
	font->drawString(&_screen, caption, x, kCaptionY, width + 2, kCaptionColour, Graphics::kTextAlignCenter, 0, false,
	                 true);
}

void Scene5130::runChangeDrinkAction() {
	rewindLayer(kSelectorLayer);
	_effectPlayer.playSample(kTurnSample, kEffectVolume, false);
	uint32 layerTimer = 0, stripTimer = 0, stripSteps = 0;
	for (;;) {
		// A missing selector counts as turned, so the strip alone ends the turn.
		const SceneLayerStack::LayerState *selector = _layers.activeLayer(kSelectorLayer);
		const bool turned = !selector || selector->sprite.frame >= kSelectorLastFrame;
		if ((turned && stripSteps >= kStripSteps) || stopped() || waitAndRender(kStepMillis))
			break;
		layerTimer += kStepMillis;
		stripTimer += kStepMillis;
		bool redraw = false;
		if (!turned && layerTimer >= kSelectorMillis) {
			layerTimer -= kSelectorMillis;
			setLayerFrame(kSelectorLayer, selector->sprite.frame + 1);
			redraw = true;
		}
		if (stripTimer >= kStripMillis && stripSteps < kStripSteps) {
			stripTimer -= kStripMillis;
			// Steps one row back with wraparound, so row 0 becomes 239; the 16 steps move the
			// strip exactly one drink.
			_drinkStripRow = (_drinkStripRow + kDrinkStripRows - 1) % kDrinkStripRows;
			stripSteps++;
			redraw = true;
		}
		if (redraw) {
			composeFrame();
			presentFrame();
		}
	}
	// Drinks run 1..15 and wrap from 15 to 1; the drink is not changed when the scene is being
	// left.
	if (!leaving())
		_selectedDrink = _selectedDrink < kDrinkCount ? _selectedDrink + 1 : 1;
}

void Scene5130::runOpenTapAction() {
	if (_pourCount >= kPoursPerMix)
		return;
	startStageSpeech(kBartenderCue, _pourCount);
	_effectPlayer.playSample(kTurnSample, kEffectVolume, false);
	rewindLayer(kTapLayer);
	rewindLayer(kPourLayer);
	for (;;) {
		if (stopped() || waitAndRender(kPourMillis))
			break;
		// A missing layer counts as run through, so the other alone ends the pour.
		const SceneLayerStack::LayerState *tap = _layers.activeLayer(kTapLayer);
		const SceneLayerStack::LayerState *pour = _layers.activeLayer(kPourLayer);
		if (tap && tap->sprite.frame < kTapLastFrame)
			setLayerFrame(kTapLayer, tap->sprite.frame + 1);
		if (pour && pour->sprite.frame < kPourLastFrame)
			setLayerFrame(kPourLayer, pour->sprite.frame + 1);
		composeFrame();
		presentFrame();
		if ((!tap || tap->sprite.frame >= kTapLastFrame) && (!pour || pour->sprite.frame >= kPourLastFrame))
			break;
	}
	if (stopped())
		return;
	// The pour is recorded only if the animation was not stopped. The third pour runs the
	// judgement and the result animation, and the result flag is written only if that animation
	// also ends unstopped.
	_pouredDrinks[_pourCount++] = _selectedDrink;
	if (_pourCount < kPoursPerMix)
		return;
	startStageSpeech(kBartenderCue, kMixingVariant);
	const bool right = isRightCocktail();
	runMixResultAction(right);
	if (stopped())
		return;
	_engine->gameplayState().sceneFlags[kFlagMixResult] = right ? kRightCocktail : kOrdinaryMix;
	_leaveRequested = true;
}

void Scene5130::runMixResultAction(bool rightCocktail) {
	DrinkColour colour = kRightCocktailColour;
	if (!rightCocktail) {
		int sum[3] = {0, 0, 0}, count = 0;
		// Averages only the coloured drinks, with integer division. Drinks 2, 4 and 0 sum to {105,
		// 64, 13} and give {35, 21, 4}; drinks 1, 5 and 2 give drink 2's colour alone.
		for (uint8 drink : _pouredDrinks) {
			if (drink >= ARRAYSIZE(kCocktailDrinkColors) || kCocktailDrinkColors[drink].r < 0)
				continue;
			sum[0] += kCocktailDrinkColors[drink].r;
			sum[1] += kCocktailDrinkColors[drink].g;
			sum[2] += kCocktailDrinkColors[drink].b;
			count++;
		}
		colour = count ? DrinkColour{(int16)(sum[0] / count), (int16)(sum[1] / count), (int16)(sum[2] / count)}
		               : kColourlessMix;
	}
	applyDrinkPalette((uint8)colour.r, (uint8)colour.g, (uint8)colour.b);
	rewindLayer(kMixingLayer);
	_effectPlayer.playSample(kMixingSample, kEffectVolume, true);
	if (_layers.size() > kMixingLayer)
		playLayer(kMixingLayer, 0, kMixingLastFrame, kMixingMillis);
	if (stopped())
		return;
	_effectPlayer.playSample(kServedSample, kEffectVolume, false);
	if (SceneLayerStack::LayerState *cocktail = _layers.activeLayer(kCocktailLayer)) {
		rewindLayer(kCocktailLayer);
		// Shown only if its sprite has content, then played through frames 0..25.
		cocktail->sprite.visible = cocktail->sprite.hasContent();
		playLayer(kCocktailLayer, 0, kCocktailLastFrame, kCocktailMillis);
	}
	const uint8 closing = rightCocktail ? kRightClosingVariant : kOrdinaryClosingVariant;
	// Pass -1 only waits for the mixing line started after the third pour; passes 0 and 1 speak
	// and wait for the two closing lines.
	for (int line = -1; line < 2 && !stopped(); line++) {
		if (line >= 0)
			startStageSpeech(kBartenderCue, (uint8)(closing + line));
		waitWhileSpeechActive();
	}
}

void Scene5130::applyDrinkPalette(uint8 r, uint8 g, uint8 b) {
	// Storing the mix colour in scene flags keeps it after this scene ends; colour 208 gets the
	// colour and 209 its darker shade.
	uint8 *flags = &_engine->gameplayState().sceneFlags[kFlagCocktailRed];
	flags[0] = r;
	flags[1] = g;
	flags[2] = b;
	auto shade = [](uint8 v) { return (uint8)(v > kShadeDrop ? v - kShadeDrop : 0); };
	setColour(208, r, g, b);
	setColour(209, shade(r), shade(g), shade(b));
}

} // namespace Velmora
