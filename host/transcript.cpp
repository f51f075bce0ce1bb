#include "host/transcript.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "binding/codecs/json_writer.h"
#include "binding/value/binding_property.h"
#include "host/internal/crossing_pattern.h"

namespace Ostrel::Host {

const char* CrossingKindName(CrossingKind kind) {
    switch (kind) {
        case CrossingKind::Load:
            return "Load";
        case CrossingKind::Register:
            return "Register";
        case CrossingKind::Initialize:
            return "Initialize";
        case CrossingKind::MemoryStats:
            return "MemoryStats";
        case CrossingKind::Shutdown:
            return "Shutdown";
        case CrossingKind::Unload:
            return "Unload";
        case CrossingKind::DeliverEvent:
            return "DeliverEvent";
        case CrossingKind::RunCallback:
            return "RunCallback";
        case CrossingKind::FrontEndCall:
            return "FrontEndCall";
        case CrossingKind::FrontEndResponse:
            return "FrontEndResponse";
        case CrossingKind::Log:
            return "Log";
        case CrossingKind::Request:
            return "Request";
        case CrossingKind::HostFunction1:
            return "HostFunction1";
        case CrossingKind::PublishEvent:
            return "PublishEvent";
        case CrossingKind::Subscribe:
            return "Subscribe";
        case CrossingKind::Unsubscribe:
            return "Unsubscribe";
        case CrossingKind::ScheduleCallback:
            return "ScheduleCallback";
        case CrossingKind::Yield:
            return "Yield";
        case CrossingKind::BeginWait:
            return "BeginWait";
        case CrossingKind::EndWait:
            return "EndWait";
        case CrossingKind::StreamRead:
            return "StreamRead";
        case CrossingKind::Note:
            return "Note";
        case CrossingKind::Fault:
            return "Fault";
    }
    // Reached by a value without a case above. Having no default lets a compiler warn when a new
    // kind lacks a name.
    return "";
}

std::string Crossing::Text() const { return detail.empty() ? subject : subject + " " + detail; }

uint64_t Transcript::Add(CrossingKind kind, uint32_t clientHandle, uint32_t depth, int64_t time,
                         std::string subject, std::string detail) {
    std::lock_guard lock(mutex_);
    Crossing& entry = entries_.emplace_back();
    entry.sequence = dropped_ + entries_.size();
    entry.time = time;
    entry.kind = kind;
    entry.clientHandle = clientHandle;
    entry.depth = depth;
    entry.step = step_;
    entry.subject = std::move(subject);
    entry.detail = std::move(detail);
    const uint64_t sequence = entry.sequence;
    ++counts_[static_cast<size_t>(kind)];
    while (entries_.size() > kept_) {
        entries_.pop_front();
        ++dropped_;
    }
    return sequence;
}

Crossing* Transcript::Find(uint64_t sequence) {
    if (sequence <= dropped_ || sequence - dropped_ > entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<size_t>(sequence - dropped_ - 1)];
}

void Transcript::Complete(uint64_t sequence, const std::string& outcome) {
    std::lock_guard lock(mutex_);
    Crossing* entry = Find(sequence);
    if (entry == nullptr) {
        return;
    }
    std::string& detail = entry->detail;
    detail += detail.empty() ? "-> " : " -> ";
    detail += outcome;
}

void Transcript::KeepLatest(size_t count) {
    std::lock_guard lock(mutex_);
    kept_ = count == 0 ? 1 : count;
    while (entries_.size() > kept_) {
        entries_.pop_front();
        ++dropped_;
    }
}

void Transcript::SetStep(uint32_t step) {
    std::lock_guard lock(mutex_);
    step_ = step;
}

std::vector<Crossing> Transcript::Entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<Crossing> Transcript::Since(uint64_t mark) const {
    std::lock_guard lock(mutex_);
    const uint64_t first = mark > dropped_ ? mark - dropped_ : 0;
    if (first >= entries_.size()) {
        return {};
    }
    return {entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end()};
}

uint64_t Transcript::Mark() const {
    std::lock_guard lock(mutex_);
    return dropped_ + entries_.size();
}

size_t Transcript::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<std::string> Transcript::Texts(CrossingKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Crossing& entry : entries_) {
        if (entry.kind == kind) {
            texts.push_back(entry.Text());
        }
    }
    return texts;
}

std::vector<CrossingKind> Transcript::KindsSince(uint64_t mark) const {
    std::vector<CrossingKind> kinds;
    // Goes through Since, which locks; taking mutex_ here as well would lock it twice on one
    // thread.
    for (const Crossing& entry : Since(mark)) {
        kinds.push_back(entry.kind);
    }
    return kinds;
}

size_t Transcript::Count(CrossingKind kind) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(counts_[static_cast<size_t>(kind)]);
}

bool Transcript::Contains(CrossingKind kind, const std::string& text) const {
    std::lock_guard lock(mutex_);
    // Matches a substring of subject and detail joined, so text may span both, and an empty text
    // matches any entry of the kind.
    return std::any_of(entries_.begin(), entries_.end(), [&](const Crossing& entry) {
        return entry.kind == kind && entry.Text().find(text) != std::string::npos;
    });
}

std::string Transcript::Line(const Crossing& crossing, size_t maxDetail) {
    char head[64];
    std::snprintf(head, sizeof head, "%10.3f  #%u  ", static_cast<double>(crossing.time) * 1e-9,
                  crossing.clientHandle);
    std::string line = head;
    if (crossing.step != 0) {
        std::string step = "[" + std::to_string(crossing.step) + "]";
        step.resize(std::max<size_t>(step.size() + 1, 6), ' ');
        line += step;
    }
    line.append(2 * static_cast<size_t>(crossing.depth), ' ');
    std::string kind = CrossingKindName(crossing.kind);
    kind.resize(std::max<size_t>(kind.size() + 1, 17), ' ');
    line += kind;
    std::string text = crossing.Text();
    if (text.size() > maxDetail) {
        text.resize(maxDetail);
        text += "...";
    }
    line += text;
    return line;
}

void Transcript::Print(std::ostream& out, size_t maxDetail) const {
    // Works on a copy, so a slow stream doesn't hold up threads that add entries.
    for (const Crossing& entry : Entries()) {
        out << Line(entry, maxDetail) << '\n';
    }
}

std::string Transcript::ToJson() const {
    BindingProperty list;
    list.MakeCollection();
    for (const Crossing& entry : Entries()) {
        BindingProperty& item = list.AppendElement();
        item["sequence"].SetUnsigned(entry.sequence);
        item["time"].SetDouble(static_cast<double>(entry.time) * 1e-9);
        item["step"].SetUnsigned(entry.step);
        item["kind"].SetString(CrossingKindName(entry.kind));
        item["client"].SetUnsigned(entry.clientHandle);
        item["depth"].SetUnsigned(entry.depth);
        item["subject"].SetString(entry.subject);
        item["detail"].SetString(entry.detail);
        if (entry.kind == CrossingKind::FrontEndResponse) {
            BindingProperty response = Internal::CrossingValue(entry);
            for (auto it = response.MemberBegin(); it != response.MemberEnd(); ++it) {
                item[it->first->text.c_str()] = it->second;
            }
        }
    }
    return Ostrel::ToJson(list, nullptr, "\n");
}

}  // namespace Ostrel::Host
