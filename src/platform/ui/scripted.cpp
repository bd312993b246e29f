/*
 * Appends each call to events in call order and answers from the front of the two queues without
 * waiting for anyone. Every answer is used once, so a script must list them in the order the
 * questions come; messages and shown filter the record afterwards.
 */
#include "platform/ui/ui.h"

namespace platform::ui {

void ScriptedServices::message(const std::string& text) {
    events.push_back({Event::Kind::Message, text, {}, {}});
}

bool ScriptedServices::ask_yes_no(const std::string& text) {
    events.push_back({Event::Kind::Question, text, {}, {}});
    // The question is already recorded, so it shows in events even when no answer was left.
    if (yes_no_answers.empty()) return false;
    bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::string ScriptedServices::prompt(const std::string& prompt_text, const std::string& title,
                                     const std::string& default_text) {
    events.push_back({Event::Kind::Prompt, prompt_text, title, default_text});
    // accept_prompt_defaults counts only once the queue is empty; a queued answer, even an empty
    // one, goes first.
    if (prompt_answers.empty()) return accept_prompt_defaults ? default_text : std::string();
    std::string answer = prompt_answers.front();
    prompt_answers.pop_front();
    return answer;
}

void ScriptedServices::show_workbook(const std::filesystem::path& file) {
    events.push_back({Event::Kind::Show, file.string(), {}, {}});
}

std::vector<std::string> ScriptedServices::messages() const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == Event::Kind::Message) out.push_back(e.text);
    return out;
}

std::vector<std::filesystem::path> ScriptedServices::shown() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : events)
        if (e.kind == Event::Kind::Show) out.emplace_back(e.text);
    return out;
}

}  // namespace platform::ui
