#pragma once
// Numeric values of the Parquet format's enumerations that we read or write.
#include <cstdint>

namespace tavlin::formats::parquet {

// Physical types.
inline constexpr int32_t kTypeBoolean = 0, kTypeInt32 = 1, kTypeInt64 = 2, kTypeInt96 = 3, kTypeFloat = 4,
                         kTypeDouble = 5, kTypeByteArray = 6, kTypeFixedLenByteArray = 7;
// Repetition.
inline constexpr int32_t kRepetitionRequired = 0, kRepetitionOptional = 1, kRepetitionRepeated = 2;
// Converted type UTF8.
inline constexpr int32_t kConvertedUtf8 = 0;
// Encodings.
inline constexpr int32_t kEncodingPlain = 0, kEncodingPlainDictionary = 2, kEncodingRle = 3,
                         kEncodingBitPacked = 4, kEncodingDeltaBinaryPacked = 5,
                         kEncodingDeltaLengthByteArray = 6, kEncodingDeltaByteArray = 7,
                         kEncodingRleDictionary = 8, kEncodingByteStreamSplit = 9;
// Codecs.
inline constexpr int32_t kCodecUncompressed = 0, kCodecSnappy = 1, kCodecGzip = 2, kCodecLzo = 3,
                         kCodecBrotli = 4, kCodecLz4 = 5, kCodecZstd = 6, kCodecLz4Raw = 7;
// Page types.
inline constexpr int32_t kPageData = 0, kPageIndex = 1, kPageDictionary = 2, kPageDataV2 = 3;

}  // namespace tavlin::formats::parquet
