// Japanese texts of the manual, the open-source notices and the licence agreement.
import { MAKER_NAME } from "../maker";
import type { DocsTexts } from "./en.docs";

export const jaDocs: DocsTexts = {
  manual: {
    title: "Tavlin マニュアル",
    subtitle: "Tavlin で表を整理・抽出・変形・集計する方法",
    tableOfContents: "目次",
    nav: {
      gettingStarted: "はじめに",
      installation: "インストール",
      interface: "画面構成",
      menuBar: "メニューバー",
      mainWindow: "メインウィンドウ",
      features: "機能",
      filtersGuide: "フィルターガイド",
      ncGuide: "新しい列",
      filterSets: "フィルターセット",
      groupSettings: "グループ設定",
      previewModes: "プレビューモード",
      tvlFiles: "プロジェクトファイル (.tvl)",
      troubleshooting: "トラブルシューティング",
      faq: "よくある質問",
      privacy: "プライバシー",
    },
    gettingStarted: {
      title: "はじめに",
    },
    installation: {
      title: "インストール",
      description:
        "Tavlin は画面を内蔵した一つのプログラムです。GTK 3 と WebKitGTK のある Linux で動作し、作業にネットワーク接続は必要ありません。",
      step1: "Tavlin のソースフォルダーで make run を実行します。足りないシステムパッケージをインストールし、プログラムをビルドして起動します。",
      step2: "以後はビルドしたプログラム build/tavlin を直接起動します。コマンドラインでプロジェクトファイルを渡すこともできます(例: build/tavlin sales.tvl)。",
      step3:
        "左上のファイルボタンを押すか、ファイルをウィンドウにドロップして、ブック(xls, xlsx, xlsm, xlsb)、テキストファイル(csv, tsv, txt)またはプロジェクト(tvl)を選びます。",
    },
    interface: {
      title: "画面構成",
    },
    menuBar: {
      title: "メニューバー",
      description: "メニューバーには三つのメニューがあります。",
      window:
        "最小化、最大化(もう一度で元に戻す)、全画面(もう一度で解除)、編集コマンドの元に戻す・やり直し・切り取り・コピー・貼り付け・すべて選択、そして終了。",
      legal: "Open Source Notices と EULA は、それぞれの文書をメインウィンドウの上に開きます。",
      help: "Manual はこのマニュアルを開きます。各文書は右上のボタンで閉じます。",
    },
    mainWindow: {
      title: "メインウィンドウ",
      description:
        "ヘッダーにはファイルボタン、リセットボタン、設定ボタンがあります。その下に、列一覧とプレビューのあるデータパネルと、フィルター・グループ・保存済みタブのあるツールパネルが並びます。",
      selectFile: {
        title: "ファイルを選択",
        description:
          "ファイルボタンでファイルダイアログが開きます。読み込むとファイル名が表示されます。リセットは読み込んだファイルと、そのフィルター・新しい列・グループ設定を消去します。複数シートのブックでは列一覧の上にシート選択が表示されます。",
      },
      selectedColumns: {
        title: "選択した列",
        description:
          "列一覧で列名をクリックして選択します。フィルタータブでは選択した列をドラッグして並べ替えられ、適用するとその列だけがその順で表示されます。",
      },
      preview: {
        title: "プレビュー",
        description:
          "プレビューはフィルター結果またはグループ結果を、列数・行数・倍率とともに表示します。Ctrl と + / -(または Ctrl とマウスホイール)で表を 50% から 200% まで拡大縮小できます。",
      },
      filters: {
        title: "フィルター",
        description:
          "フィルタータブにはヘッダー行、列の選択、新しい列、型の変換、フィルター一覧があります。フィルターは順に実行され、それぞれ前のフィルターの結果に適用されます。",
      },
    },
    features: {
      title: "機能",
      description: "ファイルを読み込んだ後にできる主なこと:",
      selectColumns: {
        title: "列を選択",
        description: "残す列とその順序を選びます。すべての列で全列を一度に選択します。列名が先頭行にない場合はヘッダー行を設定します。",
      },
      saveFilters: {
        title: "フィルターを保存",
        description: "列の選択、新しい列、フィルターを名前付きのフィルターセットとして保存し、後でこのファイルや別のファイルに再適用できます。",
      },
      addNewColumns: {
        title: "新しい列を追加",
        description: "固定値、他の列を連結・計算した値、または別の列の条件による値で列を追加します。",
      },
      saveFile: {
        title: "ファイルを保存",
        description:
          "表示中の結果を CSV、TSV、TXT、XLSX で、または作業全体を TVL プロジェクトで保存します。ファイルは元のファイルの隣に書かれ、既存のファイルは上書きせず名前に番号を付けます。",
      },
    },
    filtersGuide: {
      title: "フィルターガイド",
      caseInsensitiveNote: "テキストフィルターは大文字と小文字を区別しません。Apple、APPLE、apple は同じです。複数の値はカンマで区切ります。",
    },
    textFilters: {
      title: "テキストフィルター",
      isExactly: {
        name: "完全一致",
        description: "セルがいずれかの値と等しい行を残します。セル前後の空白は無視します",
        example: "例: Paris, Rome は都市が Paris か Rome の行を残します。",
      },
      notExactly: {
        name: "完全一致しない",
        description: "セルがどの値とも等しくない行を残します",
        example: "例: unknown はセルが unknown の行を除きます。",
      },
      onlyContains: {
        name: "含む行のみ",
        description: "セルのどこかにいずれかの値を含む行を残します",
        example: "例: gmail は gmail を含むアドレスをすべて残します。",
      },
      deleteContains: {
        name: "含む行を削除",
        description: "セルにいずれかの値を含む行を削除します",
        example: "例: test, demo は test や demo を含む行を削除します。",
      },
      startsWith: {
        name: "で始まる",
        description: "セルがいずれかの値で始まる行を残します",
        example: "例: KR- は KR-001 のようなコードを残します。",
      },
      notStartsWith: {
        name: "で始まらない",
        description: "セルがどの値でも始まらない行を残します",
      },
      endsWith: {
        name: "で終わる",
        description: "セルがいずれかの値で終わる行を残します",
        example: "例: .pdf は .pdf で終わるファイル名を残します。",
      },
      notEndsWith: {
        name: "で終わらない",
        description: "セルがどの値でも終わらない行を残します",
      },
    },
    numberFilters: {
      title: "数値フィルター",
      equals: "数値が値と等しい行を残します",
      lessThan: "数値が値より小さい行を残します",
      lessThanOrEquals: "数値が値以下の行を残します",
      greaterThan: "数値が値より大きい行を残します",
      greaterOrEquals: "数値が値以上の行を残します",
      notEquals: "数値が値と異なる行と、数値のない行を残します",
    },
    listFilters: {
      title: "一覧フィルター",
      isIn: {
        name: "一覧に含まれる",
        description: "セルが列挙した値のいずれかである行を残します。数値列では 7、7.0、007 は同じです",
        example1: "例: 101, 102, 103 はこの三つのコードを残します。",
        example2: "例: North, South は二つの地域を残します(テキスト列では大文字と小文字を区別します)。",
      },
      notIn: {
        name: "一覧に含まれない",
        description: "セルが列挙した値のどれでもない行を残します",
        example1: "例: 0 は値が 0 の行を除きます。",
        example2: "例: cancelled, refunded は二つの状態を除きます。",
      },
    },
    cleaningFilters: {
      title: "クリーニングフィルター",
      deleteDuplicates: "列で繰り返す値ごとに最初の行を残し、以降の行を削除します",
      deleteEmpty: "セルが空か空白だけの行を削除します",
      deleteNonEmpty: "セルが空の行だけを残します",
    },
    modifyData: {
      title: "データの変更",
      replace: {
        name: "置換",
        description: "セル内のテキストを置き換えます。旧:新 の組をカンマで区切って書きます",
        example1: "例: NYC:New York, LA:Los Angeles",
        note: "旧テキストは大文字と小文字を区別せずに探し、組は順に、前の組の結果に対して働きます。",
        example2: "例: - : (コロンの後を空に)はハイフンをすべて削除します。",
        example3: "例: Inc.:Incorporated は完全な語に書き換えます。",
      },
      math: {
        name: "計算",
        description: "列のすべての数値を計算し直します。結果は小数第4位までに丸めます",
        examples: "例: *2, /4, +100, -5, mod 2, round(2), sqrt, abs, ^2",
      },
      charExtract: {
        name: "文字抽出",
        description: "各セルのテキストの一部だけを残します。first:5 や last:2 のような規則をカンマで区切って書きます",
        first5: "first:5 は先頭の 5 文字を残します (ABCDEFGH → ABCDE)",
        last5: "last:5 は末尾の 5 文字を残します (ABCDEFGH → DEFGH)",
        firstMinus1: "first:-1 は最後の 1 文字を除きます (ABCDEFGH → ABCDEFG)",
        lastMinus1: "last:-1 は最初の 1 文字を除きます (ABCDEFGH → BCDEFGH)",
        chained: "first:5, last:2 は規則を順に適用します (ABCDEFGH → ABCDE → DE)",
        copyNote: "このフィルターは列そのものを変えます。元の値を残すには、「次の条件で値を生成」と文字抽出で新しい列を作ります。",
      },
    },
    newColumnGuide: {
      title: "新しい列",
      creating: "フィルタータブで「新しい列」を押し、名前を入力して値の作り方を選びます。「列を追加」で選択に加わり表示されます。",
      method1: {
        title: "固定値",
        description: "値の取得元を「なし」のままにして値を入力すると、すべての行にその値が入ります。",
        example: "名前 Country、値 Korea: すべての行が Korea になります。",
      },
      method2: {
        title: "列の連結",
        description: "「既存の列」と Concat を選び、列を順にクリックします。列の間の区切り文字欄に、値の間に入れるテキストを書きます。",
        example: "名、区切り文字 空白、姓: Ada Lovelace",
      },
      method3: {
        title: "行番号",
        description: "# Index 列は各行に 1 から数えた番号を与えます。他の列と連結するか、単独で使います。",
        example: "# Index、区切り文字 -、Code",
        result: "結果: 1-A17, 2-B03, 3-C44 …",
      },
      method4: {
        title: "条件による値",
        description: "値の取得元で列を選び、「次の条件で値を生成」でフィルターとその値を選び、「真の場合」と「偽の場合」のテキストを入力します。",
        forNumeric: "数値列には > より大きい などの比較があります。",
        forOther: "テキスト列には 含む行のみ や で始まる などのテキストフィルターがあります。",
        exampleLabel: "例:",
        exampleColumn: "値の取得元: Amount",
        exampleFilter: "次の条件で値を生成: > より大きい",
        exampleValue: "値: 1000",
        exampleTrue: "真の場合: large",
        exampleFalse: "偽の場合: small",
      },
      method5: {
        title: "変更した列のコピー",
        description: "「次の条件で値を生成」で変更フィルター(置換、計算、文字抽出)を選ぶと、新しい列に変更後の値が入り、元の列はそのまま残ります。",
        example1Label: "例 1: 電話番号から市外局番",
        example1Step1: "名前: Area",
        example1Step2: "値の取得元: Phone",
        example1Step3: "次の条件で値を生成: 文字抽出",
        example1Step3a: "値: first:3",
        example1Step3b: "結果: 021-555-0101 → 021",
        example2Label: "例 2: 税込価格",
        example2Step1: "名前: Gross",
        example2Step2: "値の取得元: Price",
        example2Step3: "次の条件で値を生成: 計算",
        example2Step3a: "値: *1.1",
        example2Step3b: "結果: 200 → 220",
      },
    },
    filterSets: {
      title: "フィルターセット",
      description: "フィルターセットはシート、ヘッダー行、選択した列、新しい列、フィルターを名前を付けて保存します。",
      save: {
        title: "保存",
        description: "フィルタータブで保存を押し、名前を入力して(空なら my_filter)プレビューを確認し、「フィルターを保存」を押します。",
        example: "例: monthly_cleanup",
      },
      load: {
        title: "読み込み",
        description: "保存済みタブでセットをクリックすると内容が表示されます。編集ボタンは読み込んだファイルにセットを再適用し、フィルタータブを開きます。",
      },
      quickApply: {
        title: "クイック適用",
        description: "保存済みタブの最上段は、選んだセットを読み込んだファイルに適用し、結果を一度に保存します。名前とファイル形式を指定できます。",
      },
      editDescription: "読み込んだファイルにセットを再適用し、変更して保存し直せるようにします。",
      renameDescription: "セットファイルの名前を変更します(Enter で確定、Escape で取り消し)。",
      deleteDescription: "項目を展開してからセットファイルを削除します。",
    },
    common: {
      operations: "操作",
      edit: "編集",
      rename: "名前の変更",
      delete: "削除",
    },
    groupSettings: {
      title: "グループ設定",
      description:
        "グループタブは番号付きの手順で集計を組み立てます: 条件、グループ化、ピボット列、集計方法付きの結果列、グループ条件、並び順、合計。グループセットはそのすべてを保存します。",
      save: {
        title: "保存",
        description: "グループタブで保存を押し、名前を入力して(空なら my_group)もう一度保存を押します。",
      },
      load: {
        title: "読み込み",
        description: "保存済みタブでグループセットの編集ボタンを押すと、グループタブに設定が入りグループ化が実行されます。",
      },
      editDescription: "グループタブにセットを入れ、読み込んだファイルに適用します。",
      renameDescription: "セットファイルの名前を変更します。",
      deleteDescription: "セットファイルを削除します。",
    },
    previewModes: {
      title: "プレビューモード",
      description: "プレビューの下のボタンで表示する行数を選びます。フィルター結果とグループ結果はそれぞれのモードを覚えています。",
      availableModes: "使用できるモード:",
      peek: {
        title: "概要",
        description: "先頭 10 行と末尾 10 行を間を空けて表示します。最も速い表示です。",
      },
      head: {
        title: "先頭",
        description: "先頭の 50 行。",
      },
      tail: {
        title: "末尾",
        description: "末尾の 50 行。",
      },
      full: {
        title: "全体",
        description: "すべての行。スクロールに合わせて行を区切って取得します。",
        example: "例: 1,000,000 行の中ほどまでスクロールすると、その付近の行だけを読み込みます。",
      },
    },
    tvlFiles: {
      title: "プロジェクトファイル (.tvl)",
      description:
        "プロジェクトファイルはデータと作業全体を一つのファイルに保存します。形式 TVL で保存し、ファイルボタン、ウィンドウへのドロップ、またはコマンドラインで開きます。",
      containsTitle: "プロジェクトファイルの内容:",
      rawData: {
        title: "データ",
        description: "表そのもの。プロジェクトを開き直すのに元のファイルは必要ありません。",
      },
      filterSettings: {
        title: "フィルター設定",
        description: "ヘッダー行、シート、選択した列、新しい列、フィルター。",
      },
      groupSettings: {
        title: "グループ設定",
        description: "条件、グループ化、ピボット列、結果列、グループ条件、並び順、合計。",
      },
      note: "プロジェクトを開くと設定が順に再適用されます。グループ化したプロジェクトはグループタブとグループ結果で開きます。",
    },
    troubleshooting: {
      title: "トラブルシューティング",
      wontStart: {
        title: "プログラムが起動しない",
        description: "端末から起動してメッセージを確認してください。GTK 3 と WebKitGTK 4.1 のライブラリが必要です。Debian 系では make run がインストールします。",
      },
      performance: {
        title: "大きなファイルが遅い",
        description:
          "CSV ファイルはブックより速く読み込めます。作業中は概要・先頭・末尾を使い、全行を見るときだけ全体を使ってください。プログラムは表のコピーを複数メモリに持ちます。メモリに収まらない読み込みはメッセージを出して失敗します。",
      },
    },
    faq: {
      title: "よくある質問",
      q1: {
        question: "Tavlin は元のファイルを変更しますか?",
        answer: "いいえ。保存のたびに元のファイルの隣に新しいファイルを書き、既存のファイルを上書きしません。",
      },
      q3: {
        question: "フィルターセットとグループセットはどこに保存されますか?",
        answer:
          "ユーザーデータフォルダーの Tavlin フォルダー(~/.local/share/Tavlin、$XDG_DATA_HOME が設定されていれば $XDG_DATA_HOME/Tavlin)の filters と groups フォルダーです。保存済みタブの F と G ボタンで開けます。",
      },
      q4: {
        question: "どのファイル形式を開いて保存できますか?",
        answer: "開く: xls, xlsx, xlsm, xlsb, csv, tsv, txt, tvl。保存: csv, tsv, txt, xlsx, tvl。",
      },
    },
    privacy: {
      title: "プライバシー",
      noThirdParty: {
        title: "データはお使いのコンピューターの中だけに",
        description:
          "Tavlin はオフラインで動作します。データ、利用統計、クラッシュレポートをどこにも送らず、自分から更新を確認することもありません。設定と保存したセットはユーザーフォルダー内の普通のファイルです。",
      },
    },
    footer: {
      needHelp: "さらにサポートが必要ですか?",
      contactSupport: "サポートに問い合わせる",
      helpElsewhere: "サポートのアドレスを開けません。ヘルプは、プログラムに付属するプロジェクトの説明書 (README.md) をご覧ください。",
    },
  },

  legalDocument: {
    title: "オープンソースに関する通知",
    lede: "Tavlin はオープンソースソフトウェアで作られています。このページではその構成要素とライセンスを示します。",
    meta: {
      product: "製品",
      publisher: "発行者",
      noticeDate: "通知日",
      noticeDateValue: "2026年12月17日",
    },
    summary: {
      title: "概要",
      p1: "Tavlin の画面は npm パッケージ next、react、react-dom、zustand、@dnd-kit、geist で作られ、プログラムは GTK、WebKitGTK、ICU やいくつかの圧縮ライブラリなどのシステムライブラリを使います。",
      p2: "各構成要素はそれぞれのライセンスに従います。Tavlin の使用許諾契約のどの条項も、それらのライセンスが与える権利を制限しません。",
    },
    sections: {
      commercialDistribution: {
        title: "Tavlin の配布方法",
        p1: `Tavlin は ${MAKER_NAME} が、自身のコードと画面ファイルを含む一つのプログラムとして提供しています。`,
        p2: "以下のシステムライブラリはプログラムにコピーされていません。オペレーティングシステムがコンピューターにインストールした版を使います。",
        p3: "Tavlin を他の人に渡す場合は、この通知とライセンス本文も一緒に渡してください。",
      },
      permissiveLicenses: {
        title: "寛容型ライセンス",
        p1: "画面のパッケージ: next 16.5.2 とそのクライアントランタイム(MIT、同梱の @swc/helpers: Apache-2.0)、react 19.3.1、react-dom 19.3.1、scheduler 0.28.0(MIT)、zustand 5.1.0(MIT)、@dnd-kit/core 6.3.1、@dnd-kit/sortable 10.0.0、@dnd-kit/utilities 3.2.2、@dnd-kit/accessibility(MIT)。",
        p2: "システムライブラリ: ICU(Unicode ライセンス)、libarchive(BSD-2-Clause)、expat(MIT)、zlib(zlib ライセンス)、bzip2(bzip2 ライセンス、BSD 系)、xz/liblzma(パブリックドメイン)、zstd(BSD-3-Clause)、snappy(BSD-3-Clause)、brotli(MIT)、pugixml(MIT)、nlohmann/json(MIT)、OpenSSL libcrypto 3(Apache-2.0)。",
      },
      attributionLicenses: {
        title: "追加の条件があるライセンス",
        p1: "geist 1.10.0 パッケージの Geist Mono フォントは SIL Open Font License 1.1 の下で使用しています。ライセンス本文は画面ファイルとともに licenses/geist-mono-OFL.txt として同梱されています。",
        p2: "GTK 3、GLib、WebKitGTK 4.1、libsoup 3 は GNU Lesser General Public License 2.1 以降の下で使用しています(WebKitGTK の一部は BSD ライセンス)。",
      },
      sourceObligations: {
        title: "ソースコード",
        p1: "LGPL のライブラリは動的にリンクされ、変更せずに使用しています。互換性のある別の版に置き換えることができます。ソースコードはお使いの OS のディストリビューションから入手できます。",
        p2: "ここに挙げた npm パッケージのソースコードはすべて npm レジストリで公開されており、Tavlin 自身のソースコードはプロジェクトのリポジトリにあります。",
      },
      optionalBinaries: {
        title: "追加のプログラム",
        p1: "Tavlin は実行中に追加のプログラム、プラグイン、フォントをダウンロードしません。",
        p2: "更新コンポーネントを内蔵していますが、自分から更新を確認することはなく、このプラットフォームでは更新をインストールできません。",
        p3: "Tavlin のビルドにだけ使うツール(コンパイラー、Node.js、TypeScript、テストツール)はプログラムに含まれません。",
      },
      customerRights: {
        title: "利用者の権利",
        p1: "各オープンソース構成要素は、Tavlin とは別に、そのライセンスの条件に従って使用・研究・共有できます。",
        p2: "ここにあるライセンスと Tavlin の使用許諾契約が異なる場合、その構成要素には構成要素自身のライセンスが適用されます。",
      },
    },
    licenseTextAvailability: {
      title: "ライセンス本文",
      p1: "ライセンス本文は構成要素とともに提供されます: 各 npm パッケージの LICENSE ファイル、フォントの licenses/geist-mono-OFL.txt、Debian 系では各システムライブラリの /usr/share/doc/<パッケージ>/copyright。",
    },
  },

  eula: {
    title: "エンドユーザー使用許諾契約",
    lede: "Tavlin を使う前にこの条件をお読みください。",
    eyebrow: "使用許諾契約",
    meta: {
      effectiveDate: "発効日",
      effectiveDateValue: "2026年12月17日",
      software: "ソフトウェア",
      licensor: "許諾者",
      contact: "連絡先",
      website: "ウェブサイト",
    },
    sections: {
      licenseGrant: {
        title: "1. 使用許諾",
        p1: "個人または業務の作業のために、Tavlin を何台のコンピューターにもインストールして使用できます。",
        p2: "この許諾は Tavlin 自身のコードに適用されます。含まれるオープンソース構成要素は、オープンソースに関する通知に記載されたそれぞれのライセンスに従います。",
      },
      ownership: {
        title: "2. 権利の帰属",
        p1: `Tavlin は ${MAKER_NAME} の著作物であり、ここで許諾されていないすべての権利は彼らに留保されます。`,
        p2: "あなたのファイル、保存した結果、保存したセットはあなたのものです。",
      },
      permittedUse: {
        title: "3. 許可される使用",
        p1: "自分のデータや使用を許されたデータを開き、整理し、抽出し、変形し、集計し、保存できます。",
        p2: "バックアップのためにプログラムのコピーを保管できます。",
        p3: "Tavlin で作った結果は、適法なあらゆる目的に使用できます。",
      },
      restrictions: {
        title: "4. 制限",
        p1: "処理する権利のないデータを Tavlin で処理しないでください。",
        p2: "著作権表示やライセンス表示を削除・変更しないでください。",
        p3: "変更した版を元の Tavlin と偽らないでください。",
        p4: "Tavlin そのものを自分の製品として販売しないでください。",
        p5: "適用される法律に反して Tavlin を使用しないでください。",
        p6: "含まれる構成要素については、これらの制限よりもそのオープンソースライセンスが優先します。",
      },
      userData: {
        title: "5. あなたのデータ",
        p1: "Tavlin はあなたのコンピューター上だけで動作し、データをどこにも送りません。",
        p2: "ファイルはあなたが選んだ場所から読み、選んだ場所に書きます。既存のファイルは上書きしません。",
        p3: "保存したフィルターセットとグループセットはユーザーデータフォルダーにファイルとして保存されます。",
        p4: "画面の設定はユーザーフォルダーの設定ファイルに保存されます。",
        p5: "データのバックアップはあなたの責任です。",
      },
      updates: {
        title: "6. 更新",
        p1: "Tavlin は自分から更新を確認しません。",
        p2: "新しい版がある場合は現状のまま、この契約またはその新しい版の下で提供されます。",
        p3: "誰にも更新やサポートを提供する義務はありません。",
      },
      thirdParty: {
        title: "7. 第三者の構成要素",
        p1: "Tavlin には他の作者によるオープンソース構成要素が含まれ、それらを使用しています。",
        p2: "それらはライセンスとともにオープンソースに関する通知(Legal メニュー)に記載されています。",
      },
      noAdvice: {
        title: "8. 助言ではありません",
        p1: "Tavlin は道具であり、その結果は財務・法律・医療その他の専門的な助言ではありません。",
        p2: "重要な結果は、頼る前に確認してください。",
      },
      warranties: {
        title: "9. 無保証",
        p1: "Tavlin はいかなる保証もなく「現状のまま」提供されます。",
        p2: "誤りがないこと、特定の目的に適合することの保証はありません。",
        p3: "これらの除外を認めない法域では、認められる範囲でのみ適用されます。",
      },
      liability: {
        title: "10. 責任の制限",
        p1: "法律で認められる範囲で、作者は Tavlin の使用または使用できないことから生じたいかなる損害にも責任を負いません。",
        p2: "これにはデータの損失、利益の損失、業務の中断が含まれます。",
        p3: "法律上除外できない責任は影響を受けません。",
        p4: "プログラムの使用は自己責任で行ってください。",
      },
      termination: {
        title: "11. 終了",
        p1: "条件に違反した場合、この許諾は終了します。",
        p2: "終了した場合は Tavlin の使用をやめ、コピーを削除してください。",
        p3: "第 2、8、9、10 条は終了後も引き続き適用されます。",
      },
      governingLaw: {
        title: "12. 準拠法",
        p1: "この契約は特定の国の法律や裁判所を定めません。",
        p2: "あなたが住む場所の強行法規、特に消費者保護法は、いずれにしても適用されます。",
      },
      changes: {
        title: "13. 変更",
        p1: "この契約は Tavlin の今後の版のために変更されることがあります。",
        p2: "お使いのプログラムに表示されている版が、そのプログラムに適用されます。",
      },
      contact: {
        title: "14. 連絡先",
        p1: "この契約に関する質問: プロジェクトの文書を参照してください。",
        p2: "上に記載した連絡先は、実際の連絡先が決まるまでの仮のものです。",
      },
    },
  },
};
