#pragma once
#include "api/ordered_json.h"
#include "api/records/header_range.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// AmneziaWG obfuscation parameters of a lease ("obfuscation").
struct ObfuscationParams
{
    int jc = 0;   // junk packet count
    int jmin = 0; // junk packet minimum size
    int jmax = 0; // junk packet maximum size
    int s1 = 0;   // init packet junk size
    int s2 = 0;   // response packet junk size
    int s3 = 0;   // cookie reply packet junk size
    int s4 = 0;   // transport packet junk size
    HeaderRange h1;
    HeaderRange h2;
    HeaderRange h3;
    HeaderRange h4;
    QString i1;   // special junk packet description, passed through unchanged

    static ObfuscationParams fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const ObfuscationParams&) const = default;
};

}
