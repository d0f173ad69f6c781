// The content writers of the web dialogs' pages (GUI thread, httpcontent.cpp).
#pragma once

#include <string>

struct DialogWords;

// What a page's links need of its request: the queue manager of the dialog and the object
// part of the URI (a message list's queue).
struct HttpContentContext {
    std::string qm;
    std::string object;
};

// A link to an admin page: "/jx/admin/PAGE[/QM][/OBJECT][?ARGUMENT=TEXT]" showing the text;
// with browse (a queue), followed by the link to the browse of its messages unless the name
// begins '*'.
void HttpWriteLink(std::string* out, const char* page, const std::string& qm,
                   const std::string& object, const char* argument, const std::string& text,
                   bool browse);
// The link to an object of a link type (the kind of name an attribute holds) on the queue
// manager, or the text alone for a type that does not link.
void HttpObjectLink(std::string* out, int linkType, const std::string& qm, const std::string& name,
                    const std::string& text);
// A list dialog's rows as a table (a title row first), "No items" when it has none.
std::string HttpWriteList(DialogWords* dialog, const HttpContentContext& context);
// A detail dialog's fields as a table of labels and values, and the lines of its text pane.
std::string HttpWriteDetail(DialogWords* dialog, const HttpContentContext& context);
