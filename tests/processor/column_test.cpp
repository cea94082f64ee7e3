/*
 * Sends JSON requests to a Processor holding a small table and checks both the replies and the
 * tables behind them. Column information comes from base or from the current view, and a
 * conversion rewrites cells, records an entry in type_overrides, or does both. Replies marked as
 * forced reflect such an entry. Several tests set view or grouped directly, so that they differ
 * from base in a known way.
 */
#include <gtest/gtest.h>

#include "table/col_type.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::keys_of;
using testing::loaded;
using testing::make_table;
using testing::send;

// The expected names come from filter_list itself, so the tests check which type's list a reply
// carries, not what the list contains.
JsonValue filters_of(ColType t) {
  JsonValue a = JsonValue::array();
  for (std::string_view f : filter_list(t)) a.push_back(f);
  return a;
}

// Members are added in the order of the reply, which matters where a test compares dumped text.
JsonValue info(const char* dtype, bool forced, uint64_t unique, uint64_t nulls, JsonValue filters) {
  JsonValue i = JsonValue::object();
  i["dtype"] = dtype;
  i["forced"] = forced;
  i["unique_count"] = unique;
  i["null_count"] = nulls;
  i["col_filters"] = std::move(filters);
  return i;
}

JsonValue column_reply(const char* column, JsonValue info) {
  JsonValue r = JsonValue::object();
  r["status"] = "ok";
  r["column"] = column;
  r["info"] = std::move(info);
  return r;
}

// num: number texts; word: plain words; flag: booleans; when: date texts.
Table sample() {
  // The third num cell has spaces around it and still counts as a number, giving three distinct
  // values in four rows. In word both the empty text and the null count as nulls.
  return make_table({"num", "word", "flag", "when"}, {{"\"1\"", "\"apple\"", "true", "\"2024-01-05\""},
                                                      {"\"2.5\"", "\"pear\"", "false", "\"2024-02-05\""},
                                                      {"\" 3 \"", "\"\"", "true", "null"},
                                                      {"\"1\"", "null", "false", "\"2024-03-05\""}});
}

TEST(ColumnInfo, OrigIsTheEngineObjectOfBase) {
  Processor p = loaded(sample());
  JsonValue reply = send(p, R"({"column_info_orig":"word"})");
  JsonValue expected = column_reply("word", JsonValue::object());
  expected["info"] = p.df->base->column_info("word");
  EXPECT_EQ(reply, expected);
  // This reply has no "forced" member, unlike the one for column_info_curr.
  EXPECT_EQ(keys_of(reply["info"]), (std::vector<std::string>{"dtype", "unique_count", "null_count", "col_filters"}));
  EXPECT_EQ(reply["info"]["null_count"], 2);
}

TEST(ColumnInfo, CurrTakesTypeFromBaseAndCountsFromView) {
  Processor p = loaded(sample());
  // The view now has two equal rows while base has four, so one unique value and no nulls can only
  // come from the view.
  p.df->view = make_table({"num"}, {{"\"1\""}, {"\"1\""}});
  EXPECT_EQ(p.process(R"({"column_info_curr":"num"})"),
            column_reply("num", info("float64", false, 1, 0, filters_of(ColType::Number))).dump());
  // A grouped view without the column: zero counts, type and filters from base.
  p.df->view = make_table({"total"}, {{"5"}});
  EXPECT_EQ(send(p, R"({"column_info_curr":"flag"})"),
            column_reply("flag", info("bool", false, 0, 0, filters_of(ColType::Bool))));
  // A column base lacks: base's answer for a missing column.
  p.df->view = make_table({"total"}, {{"5"}, {"6"}});
  // The two counts still come from the view, 5 and 6 being two distinct values; the type object
  // and the empty filter list come from base.
  EXPECT_EQ(send(p, R"({"column_info_curr":"total"})"),
            column_reply("total", info("object", false, 2, 0, JsonValue::array())));
}

TEST(ColumnInfo, NameMustBeAText) {
  for (const char* req : {R"({"column_info_orig":3})", R"({"column_info_curr":null})",
                          R"({"column_info_curr":["num"]})"}) {
    Processor p = loaded(sample());
    EXPECT_EQ(send(p, req), failure("column name missing")) << req;
  }
}

TEST(ConvertColType, NumericMakesNumbersEverywhere) {
  Processor p = loaded(sample());
  send(p, R"({"selected_columns":["num","word"]})");
  // Set by hand so that the conversion has a grouped table to reach as well.
  p.df->grouped = p.df->base->select_cols({"num"});
  JsonValue reply = send(p, R"({"convert_col_type":"num","target_type":"numeric"})");
  EXPECT_EQ(reply, column_reply("num", info("float64", true, 3, 0, filters_of(ColType::Number))));
  for (const Table* t : {&*p.df->base, &*p.df->view, &*p.df->filtered, &*p.df->grouped}) {
    // Row 2 holds the text " 3 ", so a number here shows that the cell was converted and its
    // spaces ignored.
    ASSERT_TRUE(t->at(2, 0).is_number());
    EXPECT_EQ(t->at(2, 0).number_as_double(), 3.0);
  }
  // The conversion leaves orig alone, so its cell is still text.
  EXPECT_TRUE(p.df->orig->at(2, 0).is_string());
  EXPECT_EQ(send(p, R"({"column_info_curr":"num"})")["info"],
            info("float64", true, 3, 0, filters_of(ColType::Number)));
  EXPECT_EQ(send(p, R"({"get_col_types":true})")["col_types"]["num"], "float64");
}

TEST(ConvertColType, DateOnWordsChangesNoCell) {
  Processor p = loaded(sample());
  Table before = p.df->base;
  EXPECT_EQ(send(p, R"({"convert_col_type":"word","target_type":"date"})"),
            column_reply("word", info("datetime64[ns]", true, 3, 2, filters_of(ColType::Date))));
  EXPECT_EQ(p.df->base->to_rows(), before.to_rows());
  // The forced date type shows in column_info_curr, while column_info_orig and get_col_types go on
  // reporting object.
  EXPECT_EQ(send(p, R"({"column_info_curr":"word"})")["info"]["dtype"], "datetime64[ns]");
  EXPECT_EQ(send(p, R"({"column_info_orig":"word"})")["info"]["dtype"], "object");
  EXPECT_EQ(send(p, R"({"get_col_types":true})")["col_types"]["word"], "object");
}

TEST(ConvertColType, TargetsAndTheirOverrides) {
  struct Case {
    const char* members;
    const char* dtype;
    bool cells_become_text;
  };
  // A target that is missing, null or not a text acts as "text". An unknown word, including
  // "Numeric" with its capital, records object but leaves the cells alone.
  const Case cases[] = {
      {R"("target_type":"text")", "object", true},
      {R"("x":1)", "object", true},
      {R"("target_type":null)", "object", true},
      {R"("target_type":5)", "object", true},
      {R"("target_type":"boolean")", "object", false},
      {R"("target_type":"Numeric")", "object", false},
      {R"("target_type":"numeric")", "float64", false},
      {R"("target_type":"date")", "datetime64[ns]", false},
  };
  for (const Case& c : cases) {
    // A new processor for each case, so that no override or converted cell carries over.
    Processor p = loaded(sample());
    JsonValue reply = send(p, std::string(R"({"convert_col_type":"flag",)") + c.members + "}");
    EXPECT_EQ(reply["info"]["dtype"], c.dtype) << c.members;
    EXPECT_EQ(reply["info"]["forced"], true);
    EXPECT_EQ(p.df->type_overrides.at("flag"), c.dtype);
    // The cell starts as the boolean true, so it is a string only if the conversion rewrote it.
    EXPECT_EQ(p.df->base->at(0, 2).is_string(), c.cells_become_text) << c.members;
    EXPECT_EQ(p.df->view->at(0, 2).is_string(), c.cells_become_text) << c.members;
  }
}

TEST(ConvertColType, OriginalRestoresTheInferredType) {
  Processor p = loaded(make_table({"n", "b"}, {{"1", "true"}, {"2.5", "false"}}));
  send(p, R"({"convert_col_type":"n","target_type":"text"})");
  EXPECT_TRUE(p.df->base->at(0, 0).is_string());
  EXPECT_EQ(send(p, R"({"column_info_curr":"n"})")["info"]["dtype"], "object");
  // The text cells still read as numbers, so "original" converts them back.
  JsonValue reply = send(p, R"({"convert_col_type":"n","target_type":"original"})");
  EXPECT_EQ(reply, column_reply("n", info("float64", false, 2, 0, filters_of(ColType::Number))));
  EXPECT_TRUE(p.df->base->at(0, 0).is_number());
  // The entry is erased, not replaced by the inferred type, which is why the reply says forced is
  // false.
  EXPECT_FALSE(p.df->type_overrides.contains("n"));

  // A boolean column goes back as text: true and false become texts.
  reply = send(p, R"({"convert_col_type":"b","target_type":"original"})");
  // Column b was never converted before, yet "original" still rewrites its cells, and its type
  // becomes object instead of bool.
  EXPECT_EQ(p.df->base->at(0, 1), Cell::string("true"));
  EXPECT_EQ(p.df->view->at(1, 1), Cell::string("false"));
  EXPECT_EQ(reply["info"]["dtype"], "object");
  EXPECT_EQ(reply["info"]["forced"], false);
}

// An unknown name still records an override: the reply is forced, with zero counts. The second
// request, on the same processor, removes it and leaves the plain answer for a missing column.
TEST(ConvertColType, MissingColumnIsNoFailure) {
  Processor p = loaded(sample());
  EXPECT_EQ(send(p, R"({"convert_col_type":"nope","target_type":"numeric"})"),
            column_reply("nope", info("float64", true, 0, 0, filters_of(ColType::Number))));
  EXPECT_EQ(send(p, R"({"convert_col_type":"nope","target_type":"original"})"),
            column_reply("nope", info("object", false, 0, 0, JsonValue::array())));
}

TEST(ConvertColType, ValueMustBeAText) {
  Processor p = loaded(sample());
  EXPECT_EQ(send(p, R"({"convert_col_type":null,"target_type":"numeric"})"),
            failure("convert_col_type must be a string"));
  // The request is refused before anything is recorded.
  EXPECT_TRUE(p.df->type_overrides.empty());
}

// Setting header_row undoes both halves of a conversion: the cells are text again and the override
// is gone. Keeping one without the other would leave type and cells out of step.
TEST(ConvertColType, HeaderRowChangeDropsConversionsAndOverrides) {
  Processor p = loaded(sample());
  send(p, R"({"convert_col_type":"num","target_type":"numeric"})");
  send(p, R"({"header_row":0})");
  EXPECT_TRUE(p.df->type_overrides.empty());
  EXPECT_TRUE(p.df->base->at(0, 0).is_string());
  EXPECT_EQ(send(p, R"({"column_info_curr":"num"})")["info"]["forced"], false);
}

TEST(GetColTypes, EveryBaseColumnInOrder) {
  Processor p = loaded(sample());
  // Narrows the view to one column; the reply below still lists four, because it is built from
  // base. Comparing the raw text also fixes their order.
  send(p, R"({"selected_columns":["word"]})");
  EXPECT_EQ(p.process(R"({"get_col_types":true})"),
            R"({"status":"ok","col_types":{"num":"float64","word":"object","flag":"bool","when":"datetime64[ns]"}})");
  // Two rows but no columns give an empty object, not an error. The request's value does not
  // matter here: null works like true.
  Processor none = loaded(make_table({}, {{}, {}}));
  EXPECT_EQ(none.process(R"({"get_col_types":null})"), R"({"status":"ok","col_types":{}})");
}

}  // namespace
}  // namespace tavlin::processor
