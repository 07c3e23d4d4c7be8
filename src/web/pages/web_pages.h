#pragma once
// Where the web face finds its pages: the URL path of a request mapped to the resource that
// answers it. Only the fixed names below are served; nothing of the request becomes a path.
#include <QByteArray>
#include <QString>
#include <optional>

namespace lw {

struct WebPage {
    QString resource;        // ":/web/..." in the resources of lw_web_pages
    QByteArray contentType;  // with charset for text
};

// "/" (Großanzeige), "/fahrzeuge", "/verlauf" and "/static/<name>" for the files listed in
// this library; nullopt for every other path.
std::optional<WebPage> webPage(const QString& urlPath);

// The bytes of the page for `urlPath`; nullopt where webPage() has none.
std::optional<QByteArray> webPageContent(const QString& urlPath);

}  // namespace lw
