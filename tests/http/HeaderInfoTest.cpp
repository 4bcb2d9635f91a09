#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "http/IdDateTime.h"
#include "http/IdHTTPHeaderInfo.h"
#include "rtl/Convert.h"
#include "tests/support/FixedTimeZone.h"

namespace vantro {
namespace {

using test::FixedTimeZone;

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return CombineDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, 0));
}

void Load(TIdResponseHeaderInfo& response, const std::string& head) {
  response.HeaderLines().SetText(head);
  response.LoadFromHeaderLines();
}

class HeaderRecords : public testing::Test {
 protected:
  FixedTimeZone zone_{8 * 60};
};

TEST_F(HeaderRecords, DefaultsOfANewRecord) {
  TIdRequestHeaderInfo request;
  EXPECT_EQ(request.Accept, "text/html, */*");
  EXPECT_EQ(request.UserAgent, "Mozilla/3.0 (compatible; Vantro)");
  EXPECT_EQ(request.ContentType, "text/html");
  EXPECT_EQ(request.ContentLength(), -1);
  EXPECT_FALSE(request.ContentLengthGiven());
  EXPECT_EQ(request.HeaderLines().FoldWidth, 1024);
  EXPECT_EQ(request.CustomHeaders().FoldWidth, 78);
  TIdProxyConnectionInfo proxy;
  EXPECT_EQ(proxy.ProxyPort(), 0);
  EXPECT_FALSE(proxy.BasicAuthentication);
}

TEST_F(HeaderRecords, RequestLinesComeInTheirFixedOrder) {
  TIdRequestHeaderInfo request;
  request.Connection = "keep-alive";
  request.SetContentLength(5);
  request.Pragma = "no-cache";
  request.CacheControl = "no-store";
  request.Host = "web.shop.test";
  request.Referer = "http://web.shop.test/";
  request.LastModified = At(2026, 12, 8, 16, 45);
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().Text(),
            "Connection: keep-alive\r\n"
            "Content-Type: text/html\r\n"
            "Content-Length: 5\r\n"
            "Cache-control: no-store\r\n"
            "Pragma: no-cache\r\n"
            "Host: web.shop.test\r\n"
            "Accept: text/html, */*\r\n"
            "Referer: http://web.shop.test/\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Vantro)\r\n"
            "If-Modified-Since: Tue, 08 Dec 2026 08:45:00 GMT\r\n");
}

TEST_F(HeaderRecords, CustomLinesAreReplacedInPlaceOrKept) {
  TIdRequestHeaderInfo request;
  request.ContentType.clear();
  request.CustomHeaders().Add("X-Trace: 1");
  request.CustomHeaders().Add("Accept: */*");
  request.Accept = "text/plain";
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().Text(),
            "X-Trace: 1\r\nAccept: text/plain\r\nUser-Agent: Mozilla/3.0 (compatible; Vantro)\r\n");
  request.Accept.clear();
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Accept"), "*/*");
  EXPECT_EQ(request.CustomHeaders().Count(), 2);
}

TEST_F(HeaderRecords, RangeOfARequest) {
  TIdRequestHeaderInfo request;
  request.ContentRangeEnd = 499;
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Range"), "bytes=0-499");
  request.ContentRangeStart = 500;
  request.ContentRangeEnd = 0;
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Range"), "bytes=500-");
  request.ContentRangeStart = 4000000000u;  // unsigned fields
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Range"), "bytes=4000000000-");
}

TEST_F(HeaderRecords, BasicCredentialsOfRequestAndProxy) {
  TIdRequestHeaderInfo request;
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().IndexOfHeader("Authorization"), -1);
  request.Username = "Aladdin";
  request.Password = "open sesame";
  request.BasicAuthentication = true;
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  ASSERT_NE(request.AuthObject, nullptr);
  // The scheme object now speaks for the request, whatever the fields say.
  request.Username = "other";
  request.StoreToHeaderLines();
  EXPECT_EQ(request.HeaderLines().ValueOf("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

  TIdProxyConnectionInfo proxy;
  TIdHeaderList lines;
  proxy.AddProxyAuthorization(lines);
  EXPECT_EQ(lines.Count(), 0);
  proxy.SetProxyServer("proxy.test");
  proxy.ProxyUsername = "u";
  proxy.ProxyPassword = "p";
  proxy.BasicAuthentication = true;
  proxy.AddProxyAuthorization(lines);
  EXPECT_EQ(lines.ValueOf("Proxy-Authorization"), "Basic dTpw");
  proxy.SetProxyServer("PROXY.test");
  EXPECT_NE(proxy.AuthObject, nullptr);
  proxy.SetProxyPort(8080);
  EXPECT_EQ(proxy.AuthObject, nullptr);
  proxy.AddProxyAuthorization(lines);
  proxy.SetProxyServer("other.test");
  EXPECT_EQ(proxy.AuthObject, nullptr);
}

TEST_F(HeaderRecords, ResponseFieldsFromAHead) {
  TIdResponseHeaderInfo response;
  Load(response,
       "Server: test\r\nLocation: /next\r\nContent-Length: 12\r\n"
       "WWW-Authenticate: Basic realm=\"a\"\r\nwww-authenticate: Other\r\n"
       "Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Range: bytes 10-499/1234\r\n"
       "Date: Tue, 08 Dec 2026 08:45:00 GMT\r\nLast-Modified: Tue, 08 Dec 2026 16:45:00 +0800\r\n"
       "Cache-Control: private\r\n");
  EXPECT_EQ(response.Server, "test");
  EXPECT_EQ(response.Location, "/next");
  EXPECT_EQ(response.ContentLength(), 12);
  EXPECT_TRUE(response.ContentLengthGiven());
  EXPECT_EQ(response.ContentType, "");
  EXPECT_EQ(response.CacheControl, "");
  EXPECT_EQ(response.ContentRangeStart, 10u);
  EXPECT_EQ(response.ContentRangeEnd, 499u);
  EXPECT_EQ(response.WWWAuthenticate().Text(), "Basic realm=\"a\"\r\nOther\r\n");
  EXPECT_EQ(response.ProxyAuthenticate().Text(), "Basic realm=\"p\"\r\n");
  EXPECT_NEAR(response.Date, At(2026, 12, 8, 16, 45), 1e-6);
  EXPECT_NEAR(response.LastModified, At(2026, 12, 8, 16, 45), 1e-6);

  // A second head replaces what the first one set.
  Load(response, "Content-Length: twelve\r\n");
  EXPECT_EQ(response.ContentLength(), -1);
  EXPECT_FALSE(response.ContentLengthGiven());
  EXPECT_EQ(response.WWWAuthenticate().Count(), 0);
  EXPECT_EQ(response.Server, "");
}

TEST_F(HeaderRecords, ExpiresAsSecondsFromNowOrAsADate) {
  TIdResponseHeaderInfo response;
  Load(response, "Expires: 0\r\n");
  EXPECT_NEAR(response.Expires, Now(), 2 / SecsPerDay);
  Load(response, "Expires: 3600\r\n");
  EXPECT_NEAR(response.Expires, Now() + 1 / HoursPerDay, 2 / SecsPerDay);
  Load(response, "Expires: -1\r\n");
  EXPECT_NEAR(response.Expires, 8 / HoursPerDay, 1e-9);
  Load(response, "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n");
  EXPECT_NEAR(response.Expires, At(1970, 1, 1, 8), 1e-9);
}

// Fields the client only records never fail the answer: what they cannot
// hold is unknown (0).
TEST_F(HeaderRecords, ValuesTheRecordCannotHoldAreUnknown) {
  TIdResponseHeaderInfo response;
  for (const char* head : {"Expires: 86400\r\n", "Expires: -2\r\n"}) {
    Load(response, head);
    EXPECT_EQ(response.Expires, 0) << head;
  }
  struct Range {
    const char* Head;
    std::uint32_t Start, End;
  };
  for (const Range& r : {Range{"Content-Range: bytes */1234\r\n", 0, 0},
                         Range{"Content-Range: bytes 1-x/9\r\n", 1, 0},
                         Range{"Content-Range: bytes 3000000000-3000000001/4000000000\r\n",
                               3000000000u, 3000000001u},
                         Range{"Content-Range: bytes 0-4294967296/5000000000\r\n", 0, 0}}) {
    response.ContentRangeStart = response.ContentRangeEnd = 7;
    Load(response, r.Head);
    EXPECT_EQ(response.ContentRangeStart, r.Start) << r.Head;
    EXPECT_EQ(response.ContentRangeEnd, r.End) << r.Head;
  }
}

TEST_F(HeaderRecords, RequestLinesReadBackOnTheServerSide) {
  TIdRequestHeaderInfo request;
  request.HeaderLines().SetText(
      "Host: h\r\nAccept: a/b\r\nUser-Agent: ua\r\nRange: bytes=5-9 x\r\nFrom: me@h\r\n");
  request.LoadFromHeaderLines();
  EXPECT_EQ(request.Host, "h");
  EXPECT_EQ(request.Accept, "a/b");
  EXPECT_EQ(request.UserAgent, "ua");
  EXPECT_EQ(request.From, "me@h");
  EXPECT_EQ(request.ContentRangeStart, 5u);
  EXPECT_EQ(request.ContentRangeEnd, 9u);
  request.HeaderLines().SetText("Range: bytes=x-y\r\n");
  request.LoadFromHeaderLines();
  EXPECT_EQ(request.ContentRangeStart, 0u);
  EXPECT_EQ(request.ContentRangeEnd, 0u);
}

TEST_F(HeaderRecords, CopyingTakesOnlyTheListedFields) {
  TIdRequestHeaderInfo source;
  source.Accept = "x/y";
  source.Username = "u";
  source.BasicAuthentication = true;
  source.Host = "h";
  source.ContentType = "text/plain";
  TIdRequestHeaderInfo target;
  target.Assign(source);
  EXPECT_EQ(target.Accept, "x/y");
  EXPECT_EQ(target.Username, "u");
  EXPECT_TRUE(target.BasicAuthentication);
  EXPECT_EQ(target.Host, "");
  EXPECT_EQ(target.ContentType, "text/html");

  TIdResponseHeaderInfo response;
  response.Assign(source);  // a request into another record: the entity fields
  EXPECT_EQ(response.ContentType, "text/plain");

  TIdResponseHeaderInfo from;
  from.SetContentLength(7);
  from.Connection = "close";
  from.HeaderLines().Add("A: 1");
  TIdResponseHeaderInfo to;
  to.Assign(from);
  EXPECT_EQ(to.ContentLength(), 7);
  EXPECT_FALSE(to.ContentLengthGiven());
  EXPECT_EQ(to.Connection, "");
  EXPECT_EQ(to.HeaderLines().Text(), "A: 1\r\n");

  TIdProxyConnectionInfo proxy;
  proxy.SetProxyServer("p");
  proxy.SetProxyPort(3128);
  TIdProxyConnectionInfo proxyCopy;
  proxyCopy.Assign(proxy);
  EXPECT_EQ(proxyCopy.ProxyServer(), "p");
  EXPECT_EQ(proxyCopy.ProxyPort(), 3128);
  try {
    proxy.Assign(from);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TIdResponseHeaderInfo to a TIdProxyConnectionInfo");
  }
}

TEST_F(HeaderRecords, ResetLeavesCacheControlPragmaAndCustomLines) {
  TIdRequestHeaderInfo request;
  request.Accept = "";
  request.CacheControl = "c";
  request.Pragma = "p";
  request.SetContentLength(3);
  request.CustomHeaders().Add("X: 1");
  request.HeaderLines().Add("Y: 2");
  request.ResetFields();
  EXPECT_EQ(request.Accept, "text/html, */*");
  EXPECT_EQ(request.CacheControl, "c");
  EXPECT_EQ(request.Pragma, "p");
  EXPECT_EQ(request.ContentLength(), -1);
  EXPECT_TRUE(request.ContentLengthGiven());
  EXPECT_EQ(request.CustomHeaders().Count(), 1);
  EXPECT_EQ(request.HeaderLines().Count(), 0);
}

}  // namespace
}  // namespace vantro
