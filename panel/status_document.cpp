/*
 * Pulls entries out of svn's XML by plain text search instead of an XML parser. ReadStatusDocument
 * walks the targets and, inside each accepted one, cuts out entry after entry; EntryOf turns a
 * piece into an EntryStatus or rejects it. The small helpers find a start tag, then an attribute
 * or an element's text, and decode entities last, so markup is matched on the raw text. They keep
 * no state and report absence as an empty result.
 */
#include "panel/status_document.hpp"

#include <string>

#include "platform/path.hpp"

namespace quibel {

namespace {

// Decodes in a single pass, so a decoded character is not decoded again: "&amp;lt;" becomes
// "&lt;", not "<".
std::string Unescaped(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '&') {
            plain += text[at];
            continue;
        }
        const std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) return plain;
        const std::string_view entity = text.substr(at + 1, end - at - 1);
        if (entity == "amp") plain += '&';
        else if (entity == "lt") plain += '<';
        else if (entity == "gt") plain += '>';
        else if (entity == "quot") plain += '"';
        else if (entity == "apos") plain += '\'';
        // Leaves at on the ';', which the loop's own increment then steps over.
        at = end;
    }
    return plain;
}

// prefix + name + suffix, built without operator+ (which gcc 12 misreads).
std::string Joined(std::string_view prefix, std::string_view name, std::string_view suffix) {
    std::string text;
    text.reserve(prefix.size() + name.size() + suffix.size());
    text.append(prefix).append(name).append(suffix);
    return text;
}

// The value of name="..." inside one element's start tag.
std::string Attribute(std::string_view tag, std::string_view name) {
    // The leading blank keeps the name from matching the tail of a longer attribute name.
    const std::string key = Joined(" ", name, "=\"");
    std::size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        const std::string wrapped = Joined("\n", name, "=\"");
        at = tag.find(wrapped);
        if (at == std::string_view::npos) return {};
    }
    // Holds for either match, as a space and a newline are one character each: for "path" both
    // keys are 7 long.
    at += key.size();
    const std::size_t end = tag.find('"', at);
    return end == std::string_view::npos ? std::string() : Unescaped(tag.substr(at, end - at));
}

// The start tag of the first element named name in text, or "".
std::string_view StartTag(std::string_view text, std::string_view name) {
    const std::string open = Joined("<", name, "");
    std::size_t at = text.find(open);
    while (at != std::string_view::npos) {
        const char next = at + open.size() < text.size() ? text[at + open.size()] : '>';
        // The name has to end here, or a longer element name that merely begins with it would be
        // taken.
        if (next == ' ' || next == '\n' || next == '\r' || next == '\t' || next == '>' || next == '/') break;
        at = text.find(open, at + 1);
    }
    if (at == std::string_view::npos) return {};
    // The tag is returned without its '>', as a view into text, so it must not outlive that text.
    const std::size_t end = text.find('>', at);
    return end == std::string_view::npos ? std::string_view() : text.substr(at, end - at);
}

// Looks for the open tag complete with its '>', so an element that carries attributes is not
// found.
std::string ElementText(std::string_view text, std::string_view name) {
    const std::string open = Joined("<", name, ">");
    const std::size_t at = text.find(open);
    if (at == std::string_view::npos) return {};
    const std::size_t end = text.find(Joined("</", name, ">"), at);
    if (end == std::string_view::npos) return {};
    return Unescaped(text.substr(at + open.size(), end - at - open.size()));
}

std::optional<EntryStatus> EntryOf(std::string_view element) {
    std::string path = Attribute(StartTag(element, "entry"), "path");
    // "./a.txt" becomes "a.txt"; "./" becomes empty and is dropped like ".", the folder itself.
    if (path.rfind("./", 0) == 0) path.erase(0, 2);
    if (path.empty() || path == ".") return std::nullopt;
    // A separator still in the path means an item deeper than the folder's direct children.
    for (char c : path)
        if (platform::IsPathSeparator(c)) return std::nullopt;
    // A missing tag gives an empty view, and Attribute then gives "", so the reads below need no
    // checks of their own.
    const std::string_view working = StartTag(element, "wc-status");
    const std::string_view commit = StartTag(element, "commit");
    const std::string_view repository = StartTag(element, "repos-status");
    EntryStatus entry;
    entry.name = std::move(path);
    entry.kind =
        KindOfSvnStatus(Attribute(working, "item"), Attribute(working, "props"), Attribute(working, "copied") == "true",
                        Attribute(working, "tree-conflicted") == "true", Attribute(working, "switched") == "true",
                        !StartTag(element, "lock").empty());
    entry.revision = Attribute(working, "revision");
    // An entry added without history has no working revision yet.
    if (entry.revision == "-1") entry.revision.clear();
    entry.changedRevision = Attribute(commit, "revision");
    entry.author = ElementText(element, "author");
    const std::string newer = Attribute(repository, "item");
    // An absent repos-status tag and the state "none" both leave the entry up to date.
    entry.outOfDate = !newer.empty() && newer != "none";
    return entry;
}

}  // namespace

// A status document without a usable entry gives an empty vector, which callers must tell apart
// from nullopt.
std::optional<std::vector<EntryStatus>> ReadStatusDocument(std::string_view text, StatusTargets targets) {
    if (text.find("<status") == std::string_view::npos) return std::nullopt;
    std::vector<EntryStatus> entries;
    std::size_t target = text.find("<target");
    while (target != std::string_view::npos) {
        const std::size_t end = text.find("</target>", target);
        // An unclosed target extends to the end of the text and is the last one read.
        const std::string_view element = text.substr(target, end == std::string_view::npos ? end : end - target);
        // The folder's own target first; later ones are externals' contents.
        if (targets == StatusTargets::Named || Attribute(StartTag(element, "target"), "path") == ".") {
            std::size_t at = element.find("<entry");
            while (at != std::string_view::npos) {
                const std::size_t entryEnd = element.find("</entry>", at);
                // An entry cut off before its end tag is dropped; those already read are kept.
                if (entryEnd == std::string_view::npos) break;
                if (auto entry = EntryOf(element.substr(at, entryEnd - at))) entries.push_back(std::move(*entry));
                at = element.find("<entry", entryEnd);
            }
        }
        if (end == std::string_view::npos) break;
        target = text.find("<target", end);
    }
    return entries;
}

}  // namespace quibel
