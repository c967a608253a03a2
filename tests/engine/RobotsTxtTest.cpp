#include "engine/uRobotsTxt.h"

#include <gtest/gtest.h>

using namespace tarrow;

namespace {

struct PathRow {
    const char* Path;
    bool Allowed;
};

void ExpectPaths(const TRobotsRules& ARules, std::initializer_list<PathRow> ARows) {
    for (const PathRow& row : ARows) {
        SCOPED_TRACE(row.Path);
        EXPECT_EQ(ARules.IsAllowed(QString::fromUtf8(row.Path)), row.Allowed);
    }
}

TEST(RobotsRules, LongestMatchWinsAndAllowWinsATie) {
    const TRobotsRules rules = TRobotsRules::Parse("User-agent: *\n"
                                                   "Disallow: /docs/\n"
                                                   "Allow: /docs/public/\n"
                                                   "Disallow: /docs/public/secret\n"
                                                   "Allow: /page\n"
                                                   "Disallow: /page\n"
                                                   "Disallow: /*.pdf$\n"
                                                   "Disallow: /tmp*/x\n"
                                                   "Disallow:\n",
                                                   "Tarrow");
    ExpectPaths(rules, {{"http://site/", true},
                        {"http://site/docs", true},
                        {"http://site/docs/", false},
                        {"http://site/docs/a.html", false},
                        {"http://site/docs/public/a.html", true},
                        {"http://site/docs/public/secret.html", false},
                        {"http://site/page", true},
                        {"http://site/a/b.pdf", false},
                        {"http://site/a/b.pdf?x=1", true},
                        {"http://site/a/b.PDF", true},
                        {"http://site/tmp2/x/y", false},
                        {"http://site/tmp/y/x", false},
                        {"http://site/tmpx", true},
                        {"http://site/robots.txt", true}});
}

TEST(RobotsRules, TheAgentsOwnGroupsElseTheStarGroups) {
    const QByteArray text = "# comment\n"
                            "User-agent: other\n"
                            "Disallow: /\n"
                            "\n"
                            "User-agent: *\n"
                            "Disallow: /private\n"
                            "Crawl-delay: 9\n"
                            "\n"
                            "user-agent: TARROW/1.0\n"
                            "User-agent: someone\n"
                            "disallow: /a # trailing comment\n"
                            "Crawl-delay: 1.5\n"
                            "Sitemap: http://site/map.xml\n"
                            "User-Agent: tarrow\n"
                            "Disallow: /b\n";
    const TRobotsRules mine = TRobotsRules::Parse(text, "Tarrow");
    ExpectPaths(mine, {{"/a/x", false}, {"/b", false}, {"/private", true}, {"/c", true}});
    EXPECT_EQ(mine.CrawlDelayMs(), 1500);
    EXPECT_EQ(mine.Sitemaps(), QStringList{QStringLiteral("http://site/map.xml")});

    const TRobotsRules star = TRobotsRules::Parse(text, "Nobody");
    ExpectPaths(star, {{"/a/x", true}, {"/private/x", false}});
    EXPECT_EQ(star.CrawlDelayMs(), 9000);

    const TRobotsRules none = TRobotsRules::Parse("User-agent: other\nDisallow: /\n", "Tarrow");
    ExpectPaths(none, {{"/", true}, {"/x", true}});
}

TEST(RobotsRules, EmptyMalformedAndDisallowAll) {
    for (const char* text : {"", "Disallow: /\n", "garbage\n\n:::\n", "User-agent: *\nAllow:\n"}) {
        SCOPED_TRACE(text);
        ExpectPaths(TRobotsRules::Parse(text, "Tarrow"), {{"/", true}, {"/x/y", true}});
    }
    ExpectPaths(TRobotsRules::DisallowAll(),
                {{"/", false}, {"/x", false}, {"http://h/robots.txt", true}});
    const TRobotsRules crlf = TRobotsRules::Parse("User-agent: *\r\nDisallow: /x\r\n", "Tarrow");
    ExpectPaths(crlf, {{"/x", false}, {"/y", true}});
}

TEST(RobotsRules, PathsAndPatternsCompareInOneEncoding) {
    const TRobotsRules rules = TRobotsRules::Parse("User-agent: *\n"
                                                   "Disallow: /caf\xC3\xA9/\n"
                                                   "Disallow: /a%2fb\n"
                                                   "Disallow: /q?id=*&x\n",
                                                   "Tarrow");
    ExpectPaths(rules, {{"http://site/caf\xC3\xA9/menu", false},
                        {"http://site/caf%c3%a9/menu", false},
                        {"http://site/a%2Fb", false},
                        {"http://site/q?id=3&x=1", false},
                        {"http://site/q?id=3", true},
                        {"http://site/x#/caf\xC3\xA9/", true}});
}

TEST(RobotsRules, HugeWildcardPatternsStayCheap) {
    QByteArray text = "User-agent: *\nDisallow: /";
    for (int i = 0; i < 2000; ++i)
        text += "*a";
    text += "$\n";
    const TRobotsRules rules = TRobotsRules::Parse(text, "Tarrow");
    EXPECT_TRUE(rules.IsAllowed(QStringLiteral("/") + QString(20000, u'a') + u'b'));
}

TEST(RobotsOrigin, SchemeAndHostOfHTTPURLs) {
    const struct {
        const char* URL;
        const char* Origin;
    } rows[] = {{"http://Site.example/a/b?c", "http://site.example"},
                {"HTTPS://site:8443?x", "https://site:8443"},
                {"http://site", "http://site"},
                {"http://Me:PassWord@Site/x", "http://Me:PassWord@site"},
                {"ftp://site/x", ""},
                {"http:///x", ""},
                {"/relative", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.URL);
        EXPECT_EQ(RobotsOrigin(QString::fromUtf8(row.URL)), QString::fromUtf8(row.Origin));
    }
}

} // namespace
