/*
 * Answers a URL path from a table fixed at compile time, first with the resource name and content
 * type, then with the bytes. webPageContent() goes through webPage(), so a path outside the table
 * ends there and no file is opened for it.
 */
#include "web/pages/web_pages.h"

#include <QFile>
#include <array>
#include <utility>

namespace lw {

namespace {

// Plain pointers to literals, which is what allows the table to be constexpr.
struct Entry {
    const char* path;
    const char* resource;
    const char* contentType;
};

// A fixed table instead of a lookup in the resource tree: a request can never name a resource
// that is not meant to be served.
constexpr std::array kPages{
    Entry{"/", ":/web/wall.html", "text/html; charset=utf-8"},
    Entry{"/fahrzeuge", ":/web/vehicles.html", "text/html; charset=utf-8"},
    Entry{"/verlauf", ":/web/history.html", "text/html; charset=utf-8"},
    Entry{"/static/leitwerk.css", ":/web/static/leitwerk.css", "text/css; charset=utf-8"},
    Entry{"/static/leitwerk.js", ":/web/static/leitwerk.js", "text/javascript; charset=utf-8"},
    Entry{"/static/wall.js", ":/web/static/wall.js", "text/javascript; charset=utf-8"},
    Entry{"/static/vehicles.js", ":/web/static/vehicles.js", "text/javascript; charset=utf-8"},
    Entry{"/static/history.js", ":/web/static/history.js", "text/javascript; charset=utf-8"},
    Entry{"/static/favicon.svg", ":/web/static/favicon.svg", "image/svg+xml"},
};

}  // namespace

std::optional<WebPage> webPage(const QString& urlPath) {
    for (const Entry& e : kPages) {
        // The whole path must be equal, case included: "/verlauf" is found, "/verlauf/" is not.
        if (urlPath == QLatin1String(e.path)) {
            return WebPage{QString::fromLatin1(e.resource), QByteArray(e.contentType)};
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> webPageContent(const QString& urlPath) {
    const std::optional<WebPage> page = webPage(urlPath);
    if (!page) {
        return std::nullopt;
    }
    QFile file(page->resource);
    // A listed page whose resource cannot be opened looks to the caller like an unknown path.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace lw
