#include "backend/headless/headless_presenter.h"

#include "common/textconsole.h"

bool HeadlessPresenter::pushAnswer(const Common::String &text, Common::String &problem) {
	GUI::DialogAnswer answer;
	if (!GUI::DialogAnswer::parse(text, answer, problem))
		return false;
	_answers.push_back(answer);
	return true;
}

void HeadlessPresenter::present(GUI::Dialog &dialog) {
	// Recorded by index: answering may open further dialogs, which append.
	const size_t index = _shown.size();
	_shown.push_back({dialog.getKind(), dialog.getName(), {}, -1});
	while (dialog.isOpen()) {
		if (_answers.empty()) {
			_shown[index].answers.push_back("default");
			dialog.answerByDefault();
			// A dialog whose default leaves it open (nothing to confirm) is cancelled.
			if (dialog.isOpen())
				dialog.cancel();
			break;
		}
		const GUI::DialogAnswer answer = _answers.front();
		_answers.pop_front();
		_shown[index].answers.push_back(answer.describe());
		if (!dialog.applyAnswer(answer))
			warning("Headless dialog '%s': the answer '%s' does not fit it; dropped", dialog.getName().c_str(),
			        answer.describe().c_str());
	}
	_shown[index].result = dialog.getResult();
}
