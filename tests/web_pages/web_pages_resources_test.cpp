// The pages as the library serves them, without a browser: which paths answer, that every file
// a page loads is served, and the rules the Content-Security-Policy and the alarm texts need
// (no inline script or style, no HTML built from strings).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <string>

#include "web/pages/web_pages.h"

namespace lw {
namespace {

const char* const kPages[] = {"/", "/fahrzeuge", "/verlauf"};
const char* const kScripts[] = {"/static/leitwerk.js", "/static/wall.js", "/static/vehicles.js",
                                "/static/history.js"};

QString contentOf(const char* path) {
    const std::optional<QByteArray> content = webPageContent(QString::fromLatin1(path));
    return content ? QString::fromUtf8(*content) : QString();
}

TEST(WebPageResources, ServesOnlyTheListedPaths) {
    struct Case {
        const char* path;
        const char* contentType;  // nullptr: not served
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/fahrzeuge", "text/html; charset=utf-8"},
        {"/verlauf", "text/html; charset=utf-8"},
        {"/static/leitwerk.css", "text/css; charset=utf-8"},
        {"/static/wall.js", "text/javascript; charset=utf-8"},
        {"/static/favicon.svg", "image/svg+xml"},
        {"", nullptr},
        {"/index.html", nullptr},
        {"/wall.html", nullptr},
        {"/fahrzeuge/", nullptr},
        {"/static/", nullptr},
        {"/static/../wall.html", nullptr},
        {"/static/./wall.js", nullptr},
        {"//static/wall.js", nullptr},
        {"/STATIC/wall.js", nullptr},
        {"/static/wall.js%00", nullptr},
        {":/web/wall.html", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<WebPage> page = webPage(QString::fromLatin1(c.path));
        ASSERT_EQ(page.has_value(), c.contentType != nullptr);
        if (page) {
            EXPECT_EQ(page->contentType.toStdString(), c.contentType);
            const std::optional<QByteArray> content = webPageContent(QString::fromLatin1(c.path));
            ASSERT_TRUE(content.has_value());
            EXPECT_FALSE(content->isEmpty());
        } else {
            EXPECT_FALSE(webPageContent(QString::fromLatin1(c.path)).has_value());
        }
    }
}

// A file a page names but the library does not serve would be a 404 on the wall.
TEST(WebPageResources, EveryFileAPageLoadsIsServedFromThisServer) {
    static const QRegularExpression reference(R"re((?:src|href)="([^"]*)")re");
    for (const char* path : kPages) {
        SCOPED_TRACE(path);
        const QString html = contentOf(path);
        ASSERT_FALSE(html.isEmpty());
        int files = 0;
        for (const QRegularExpressionMatch& m : reference.globalMatch(html)) {
            const QString target = m.captured(1);
            SCOPED_TRACE(target.toStdString());
            EXPECT_TRUE(target.startsWith('/') && !target.startsWith("//"));
            EXPECT_TRUE(webPage(target).has_value());
            ++files;
        }
        EXPECT_GE(files, 4);  // icon, style, the shared script, the page's own script
    }
}

TEST(WebPageResources, PagesHaveNoInlineScriptOrStyle) {
    static const QRegularExpression inlineScript(R"(<script(?![^>]*\bsrc=)[^>]*>)");
    static const QRegularExpression handlerOrStyle(R"(\s(on[a-z]+|style)\s*=)",
                                                   QRegularExpression::CaseInsensitiveOption);
    for (const char* path : kPages) {
        SCOPED_TRACE(path);
        const QString html = contentOf(path);
        EXPECT_FALSE(inlineScript.match(html).hasMatch());
        EXPECT_FALSE(handlerOrStyle.match(html).hasMatch());
        EXPECT_FALSE(html.contains("<style"));
        EXPECT_FALSE(html.contains("javascript:"));
        EXPECT_FALSE(html.contains("http://") || html.contains("https://"));
    }
}

// Alarm texts reach the page through textContent only.
TEST(WebPageResources, ScriptsNeverBuildMarkupFromStrings) {
    for (const char* path : kScripts) {
        SCOPED_TRACE(path);
        const QString js = contentOf(path);
        ASSERT_FALSE(js.isEmpty());
        for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write",
                                 "eval(", "new Function", "setAttribute('on", ".style."}) {
            EXPECT_FALSE(js.contains(QLatin1String(sink))) << sink;
        }
    }
}

}  // namespace
}  // namespace lw
