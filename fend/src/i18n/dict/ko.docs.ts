// Korean texts of the manual, the open-source notices and the licence agreement.
import { MAKER_NAME } from "../maker";
import type { DocsTexts } from "./en.docs";

export const koDocs: DocsTexts = {
  manual: {
    title: "Tavlin 사용 설명서",
    subtitle: "Tavlin으로 표를 정리하고, 거르고, 바꾸고, 요약하는 방법",
    tableOfContents: "목차",
    nav: {
      gettingStarted: "시작하기",
      installation: "설치",
      interface: "화면 구성",
      menuBar: "메뉴 막대",
      mainWindow: "기본 창",
      features: "기능",
      filtersGuide: "필터 안내",
      ncGuide: "새 열",
      filterSets: "필터 세트",
      groupSettings: "그룹 설정",
      previewModes: "미리보기 방식",
      tvlFiles: "프로젝트 파일 (.tvl)",
      troubleshooting: "문제 해결",
      faq: "자주 묻는 질문",
      privacy: "개인정보",
    },
    gettingStarted: {
      title: "시작하기",
    },
    installation: {
      title: "설치",
      description:
        "Tavlin은 화면이 내장된 하나의 프로그램입니다. GTK 3와 WebKitGTK가 있는 Linux에서 실행되며 작업에 네트워크 연결이 필요하지 않습니다.",
      step1: "Tavlin 소스 폴더에서 make run을 실행하세요. 필요한 시스템 패키지를 설치하고 프로그램을 빌드한 뒤 실행합니다.",
      step2: "이후에는 빌드된 프로그램 build/tavlin을 바로 실행하세요. 명령줄에 프로젝트 파일을 줄 수도 있습니다. 예: build/tavlin sales.tvl",
      step3:
        "왼쪽 위의 파일 버튼을 누르거나 창에 파일을 끌어다 놓고 통합 문서(xls, xlsx, xlsm, xlsb), 텍스트 파일(csv, tsv, txt) 또는 프로젝트(tvl)를 고르세요.",
    },
    interface: {
      title: "화면 구성",
    },
    menuBar: {
      title: "메뉴 막대",
      description: "메뉴 막대에는 세 개의 메뉴가 있습니다.",
      window:
        "최소화, 최대화(다시 누르면 복원), 전체 화면(다시 누르면 해제), 편집 명령 실행 취소·다시 실행·잘라내기·복사·붙여넣기·모두 선택, 그리고 종료.",
      legal: "Open Source Notices와 EULA는 해당 문서를 기본 창 위에 엽니다.",
      help: "Manual은 이 설명서를 엽니다. 각 문서는 오른쪽 위의 버튼으로 닫습니다.",
    },
    mainWindow: {
      title: "기본 창",
      description:
        "머리글에는 파일 버튼, 초기화 버튼, 설정 버튼이 있습니다. 그 아래에 열 목록과 미리보기가 있는 데이터 패널과 필터·그룹·저장됨 탭이 있는 도구 패널이 나란히 있습니다.",
      selectFile: {
        title: "파일 선택",
        description:
          "파일 버튼은 파일 대화 상자를 엽니다. 파일을 불러오면 파일 이름이 표시됩니다. 초기화는 불러온 파일과 그 필터, 새 열, 그룹 설정을 지웁니다. 시트가 여러 개인 통합 문서는 열 목록 위에 시트 선택기가 나타납니다.",
      },
      selectedColumns: {
        title: "선택한 열",
        description:
          "열 목록에서 열 이름을 눌러 선택하세요. 필터 탭에서 선택한 열을 끌어 순서를 바꿀 수 있고, 적용을 누르면 그 열만 그 순서로 보여 줍니다.",
      },
      preview: {
        title: "미리보기",
        description:
          "미리보기는 필터 결과나 그룹 결과를 열 수, 행 수, 확대 비율과 함께 보여 줍니다. Ctrl과 + 또는 -(또는 Ctrl과 마우스 휠)로 표를 50%에서 200%까지 확대·축소합니다.",
      },
      filters: {
        title: "필터",
        description:
          "필터 탭에는 헤더 행, 열 선택, 새 열, 형식 변환, 필터 목록이 있습니다. 필터는 차례로 실행되며 각 필터는 앞 필터의 결과에 적용됩니다.",
      },
    },
    features: {
      title: "기능",
      description: "파일을 불러온 뒤 할 수 있는 주요 작업:",
      selectColumns: {
        title: "열 선택",
        description: "남길 열과 순서를 고르세요. 모든 열은 한 번에 모든 열을 선택합니다. 열 이름이 첫 행에 없으면 헤더 행을 지정하세요.",
      },
      saveFilters: {
        title: "필터 저장",
        description: "열 선택, 새 열, 필터를 이름 있는 필터 세트로 저장하고 나중에 이 파일이나 다른 파일에 다시 적용하세요.",
      },
      addNewColumns: {
        title: "새 열 추가",
        description: "고정 값, 다른 열을 이어 붙이거나 계산한 값, 또는 다른 열의 조건에 따른 값으로 열을 추가합니다.",
      },
      saveFile: {
        title: "파일 저장",
        description:
          "보이는 결과를 CSV, TSV, TXT, XLSX로, 또는 전체 작업을 TVL 프로젝트로 저장합니다. 파일은 원본 옆에 저장되며, 같은 이름의 파일이 있으면 덮어쓰지 않고 이름에 번호를 붙입니다.",
      },
    },
    filtersGuide: {
      title: "필터 안내",
      caseInsensitiveNote: "텍스트 필터는 대소문자를 구분하지 않습니다. Apple, APPLE, apple은 같습니다. 여러 값은 쉼표로 구분합니다.",
    },
    textFilters: {
      title: "텍스트 필터",
      isExactly: {
        name: "정확히 일치",
        description: "셀이 값 중 하나와 같은 행을 남깁니다. 셀 앞뒤의 공백은 무시합니다",
        example: "예: Paris, Rome은 도시가 Paris나 Rome인 행을 남깁니다.",
      },
      notExactly: {
        name: "정확히 일치하지 않음",
        description: "셀이 어느 값과도 같지 않은 행을 남깁니다",
        example: "예: unknown은 셀이 unknown인 행을 지웁니다.",
      },
      onlyContains: {
        name: "포함하는 행만",
        description: "셀 어딘가에 값 중 하나가 들어 있는 행을 남깁니다",
        example: "예: gmail은 gmail이 들어 있는 주소를 모두 남깁니다.",
      },
      deleteContains: {
        name: "포함하는 행 삭제",
        description: "셀에 값 중 하나가 들어 있는 행을 지웁니다",
        example: "예: test, demo는 test나 demo가 들어 있는 행을 지웁니다.",
      },
      startsWith: {
        name: "다음으로 시작",
        description: "셀이 값 중 하나로 시작하는 행을 남깁니다",
        example: "예: KR-는 KR-001 같은 코드를 남깁니다.",
      },
      notStartsWith: {
        name: "다음으로 시작하지 않음",
        description: "셀이 어느 값으로도 시작하지 않는 행을 남깁니다",
      },
      endsWith: {
        name: "다음으로 끝남",
        description: "셀이 값 중 하나로 끝나는 행을 남깁니다",
        example: "예: .pdf는 .pdf로 끝나는 파일 이름을 남깁니다.",
      },
      notEndsWith: {
        name: "다음으로 끝나지 않음",
        description: "셀이 어느 값으로도 끝나지 않는 행을 남깁니다",
      },
    },
    numberFilters: {
      title: "숫자 필터",
      equals: "숫자가 값과 같은 행을 남깁니다",
      lessThan: "숫자가 값보다 작은 행을 남깁니다",
      lessThanOrEquals: "숫자가 값 이하인 행을 남깁니다",
      greaterThan: "숫자가 값보다 큰 행을 남깁니다",
      greaterOrEquals: "숫자가 값 이상인 행을 남깁니다",
      notEquals: "숫자가 값과 다른 행과 숫자가 없는 행을 남깁니다",
    },
    listFilters: {
      title: "목록 필터",
      isIn: {
        name: "목록에 있음",
        description: "셀이 나열한 값 중 하나인 행을 남깁니다. 숫자 열에서는 7, 7.0, 007이 같습니다",
        example1: "예: 101, 102, 103은 세 코드를 남깁니다.",
        example2: "예: North, South는 두 지역을 남깁니다(텍스트 열에서는 대소문자를 구분합니다).",
      },
      notIn: {
        name: "목록에 없음",
        description: "셀이 나열한 값 어느 것도 아닌 행을 남깁니다",
        example1: "예: 0은 값이 0인 행을 지웁니다.",
        example2: "예: cancelled, refunded는 두 상태를 지웁니다.",
      },
    },
    cleaningFilters: {
      title: "정리 필터",
      deleteDuplicates: "열에서 반복되는 값마다 첫 행만 남기고 이후 행을 지웁니다",
      deleteEmpty: "셀이 비었거나 공백만 있는 행을 지웁니다",
      deleteNonEmpty: "셀이 빈 행만 남깁니다",
    },
    modifyData: {
      title: "데이터 수정",
      replace: {
        name: "바꾸기",
        description: "셀 안의 텍스트를 바꿉니다. 이전:새 값 쌍을 쉼표로 구분해 쓰세요",
        example1: "예: NYC:New York, LA:Los Angeles",
        note: "이전 텍스트는 대소문자를 구분하지 않고 찾으며, 쌍은 차례로 앞 쌍의 결과에 적용됩니다.",
        example2: "예: - : (콜론 뒤를 비움)은 하이픈을 모두 지웁니다.",
        example3: "예: Inc.:Incorporated는 전체 단어로 씁니다.",
      },
      math: {
        name: "계산",
        description: "열의 모든 숫자를 다시 계산합니다. 결과는 소수 넷째 자리까지 반올림합니다",
        examples: "예: *2, /4, +100, -5, mod 2, round(2), sqrt, abs, ^2",
      },
      charExtract: {
        name: "문자 추출",
        description: "각 셀 텍스트의 일부만 남깁니다. first:5나 last:2 같은 규칙을 쉼표로 구분해 쓰세요(처음:5, 마지막:2도 됩니다)",
        first5: "first:5는 처음 5글자를 남깁니다 (ABCDEFGH → ABCDE)",
        last5: "last:5는 마지막 5글자를 남깁니다 (ABCDEFGH → DEFGH)",
        firstMinus1: "first:-1은 마지막 글자를 뺍니다 (ABCDEFGH → ABCDEFG)",
        lastMinus1: "last:-1은 첫 글자를 뺍니다 (ABCDEFGH → BCDEFGH)",
        chained: "first:5, last:2는 규칙을 차례로 적용합니다 (ABCDEFGH → ABCDE → DE)",
        copyNote: "이 필터는 열 자체를 바꿉니다. 원본을 남기려면 '다음 조건이면 값 생성'과 문자 추출로 새 열을 만드세요.",
      },
    },
    newColumnGuide: {
      title: "새 열",
      creating: "필터 탭에서 새 열을 누르고 이름을 입력한 뒤 값을 만드는 방법을 고르세요. 열 추가를 누르면 선택에 추가되고 표시됩니다.",
      method1: {
        title: "고정 값",
        description: "값 채우기 기준을 없음으로 두고 값을 입력하면 모든 행에 그 값이 들어갑니다.",
        example: "이름 Country, 값 Korea: 모든 행이 Korea가 됩니다.",
      },
      method2: {
        title: "열 이어 붙이기",
        description: "기존 열과 Concat을 고르고 열을 순서대로 누르세요. 열 사이의 구분자 칸에 값 사이에 넣을 텍스트를 씁니다.",
        example: "이름, 구분자 공백, 성: Ada Lovelace",
      },
      method3: {
        title: "행 번호",
        description: "# Index 열은 각 행에 1부터 센 번호를 줍니다. 다른 열과 이어 붙이거나 단독으로 쓰세요.",
        example: "# Index, 구분자 -, Code",
        result: "결과: 1-A17, 2-B03, 3-C44 …",
      },
      method4: {
        title: "조건에 따른 값",
        description: "값 채우기 기준에서 열을 고르고, '다음 조건이면 값 생성'에서 필터와 값을 고른 뒤 참이면/거짓이면 텍스트를 입력하세요.",
        forNumeric: "숫자 열에는 > 초과 같은 비교가 있습니다.",
        forOther: "텍스트 열에는 포함하는 행만, 다음으로 시작 같은 텍스트 필터가 있습니다.",
        exampleLabel: "예:",
        exampleColumn: "값 채우기 기준: Amount",
        exampleFilter: "다음 조건이면 값 생성: > 초과",
        exampleValue: "값: 1000",
        exampleTrue: "참이면: large",
        exampleFalse: "거짓이면: small",
      },
      method5: {
        title: "바꾼 값의 복사본 열",
        description: "'다음 조건이면 값 생성'에서 수정 필터(바꾸기, 계산, 문자 추출)를 고르면 새 열에 바뀐 값이 들어가고 원본 열은 그대로입니다.",
        example1Label: "예 1: 전화번호에서 지역 번호",
        example1Step1: "이름: Area",
        example1Step2: "값 채우기 기준: Phone",
        example1Step3: "다음 조건이면 값 생성: 문자 추출",
        example1Step3a: "값: 처음:3",
        example1Step3b: "결과: 021-555-0101 → 021",
        example2Label: "예 2: 세금 포함 가격",
        example2Step1: "이름: Gross",
        example2Step2: "값 채우기 기준: Price",
        example2Step3: "다음 조건이면 값 생성: 계산",
        example2Step3a: "값: *1.1",
        example2Step3b: "결과: 200 → 220",
      },
    },
    filterSets: {
      title: "필터 세트",
      description: "필터 세트는 시트, 헤더 행, 선택한 열, 새 열, 필터를 이름과 함께 보관합니다.",
      save: {
        title: "저장",
        description: "필터 탭에서 저장을 누르고 이름을 입력한 뒤(비우면 my_filter) 미리보기를 확인하고 필터 저장을 누르세요.",
        example: "예: monthly_cleanup",
      },
      load: {
        title: "불러오기",
        description: "저장됨 탭에서 세트를 누르면 내용이 보입니다. 편집 버튼은 불러온 파일에 세트를 다시 적용하고 필터 탭을 엽니다.",
      },
      quickApply: {
        title: "빠른 적용",
        description: "저장됨 탭의 맨 윗줄은 고른 세트를 불러온 파일에 적용하고 결과를 한 번에 저장합니다. 이름과 파일 형식을 고를 수 있습니다.",
      },
      editDescription: "불러온 파일에 세트를 다시 적용해 고친 뒤 다시 저장할 수 있게 합니다.",
      renameDescription: "세트 파일의 이름을 바꿉니다(Enter로 확인, Escape로 취소).",
      deleteDescription: "항목을 펼친 뒤 세트 파일을 지웁니다.",
    },
    common: {
      operations: "작업",
      edit: "편집",
      rename: "이름 바꾸기",
      delete: "삭제",
    },
    groupSettings: {
      title: "그룹 설정",
      description:
        "그룹 탭은 번호가 붙은 단계로 요약을 만듭니다: 조건, 그룹 기준, 피벗 열, 집계가 있는 결과 열, 그룹 조건, 정렬 기준, 합계. 그룹 세트는 이 모두를 보관합니다.",
      save: {
        title: "저장",
        description: "그룹 탭에서 저장을 누르고 이름을 입력한 뒤(비우면 my_group) 다시 저장을 누르세요.",
      },
      load: {
        title: "불러오기",
        description: "저장됨 탭에서 그룹 세트의 편집 버튼을 누르면 그룹 탭이 채워지고 그룹화가 실행됩니다.",
      },
      editDescription: "그룹 탭을 세트로 채우고 불러온 파일에 적용합니다.",
      renameDescription: "세트 파일의 이름을 바꿉니다.",
      deleteDescription: "세트 파일을 지웁니다.",
    },
    previewModes: {
      title: "미리보기 방식",
      description: "미리보기 아래의 버튼으로 보여 줄 행 수를 고릅니다. 필터 결과와 그룹 결과는 각자 방식을 기억합니다.",
      availableModes: "사용할 수 있는 방식:",
      peek: {
        title: "요약",
        description: "처음 10행과 마지막 10행을 사이를 두고 보여 줍니다. 가장 빠른 보기입니다.",
      },
      head: {
        title: "처음",
        description: "처음 50행.",
      },
      tail: {
        title: "끝",
        description: "마지막 50행.",
      },
      full: {
        title: "전체",
        description: "모든 행. 스크롤하는 동안 행을 구간별로 가져옵니다.",
        example: "예: 1,000,000행의 가운데로 스크롤하면 그 주변 행만 불러옵니다.",
      },
    },
    tvlFiles: {
      title: "프로젝트 파일 (.tvl)",
      description:
        "프로젝트 파일은 데이터와 모든 작업을 한 파일에 보관합니다. 형식 TVL로 저장하고, 파일 버튼이나 창에 끌어다 놓기 또는 명령줄로 여세요.",
      containsTitle: "프로젝트 파일에 들어 있는 것:",
      rawData: {
        title: "데이터",
        description: "표 자체. 그래서 프로젝트를 다시 열 때 원본 파일이 필요 없습니다.",
      },
      filterSettings: {
        title: "필터 설정",
        description: "헤더 행, 시트, 선택한 열, 새 열, 필터.",
      },
      groupSettings: {
        title: "그룹 설정",
        description: "조건, 그룹 기준, 피벗 열, 결과 열, 그룹 조건, 정렬 기준, 합계.",
      },
      note: "프로젝트를 열면 설정이 차례로 다시 적용됩니다. 그룹화한 프로젝트는 그룹 탭과 그룹 결과로 열립니다.",
    },
    troubleshooting: {
      title: "문제 해결",
      wontStart: {
        title: "프로그램이 시작되지 않습니다",
        description: "터미널에서 실행해 메시지를 확인하세요. GTK 3와 WebKitGTK 4.1 라이브러리가 필요하며, Debian 시스템에서는 make run이 설치합니다.",
      },
      performance: {
        title: "큰 파일이 느립니다",
        description:
          "CSV 파일은 통합 문서보다 빨리 열립니다. 작업 중에는 요약, 처음, 끝을 쓰고 모든 행을 볼 때만 전체를 쓰세요. 프로그램은 표의 사본 여러 개를 메모리에 두며, 메모리에 맞지 않는 파일은 메시지와 함께 불러오기가 실패합니다.",
      },
    },
    faq: {
      title: "자주 묻는 질문",
      q1: {
        question: "Tavlin이 원본 파일을 바꾸나요?",
        answer: "아니요. 저장할 때마다 원본 옆에 새 파일을 쓰며, 기존 파일을 덮어쓰지 않습니다.",
      },
      q3: {
        question: "필터 세트와 그룹 세트는 어디에 보관되나요?",
        answer:
          "사용자 데이터 폴더의 Tavlin 폴더(~/.local/share/Tavlin, $XDG_DATA_HOME이 설정되어 있으면 $XDG_DATA_HOME/Tavlin) 안의 filters와 groups 폴더입니다. 저장됨 탭의 F와 G 버튼으로 열 수 있습니다.",
      },
      q4: {
        question: "어떤 파일 형식을 열고 저장할 수 있나요?",
        answer: "열기: xls, xlsx, xlsm, xlsb, csv, tsv, txt, tvl. 저장: csv, tsv, txt, xlsx, tvl.",
      },
    },
    privacy: {
      title: "개인정보",
      noThirdParty: {
        title: "데이터는 내 컴퓨터에만 있습니다",
        description:
          "Tavlin은 오프라인으로 작동합니다. 데이터, 사용 통계, 오류 보고를 어디에도 보내지 않으며 스스로 업데이트를 확인하지 않습니다. 설정과 저장한 세트는 사용자 폴더의 일반 파일입니다.",
      },
    },
    footer: {
      needHelp: "도움이 더 필요하신가요?",
      contactSupport: "지원 문의",
      helpElsewhere: "지원 주소를 열 수 없습니다. 도움이 필요하면 프로그램과 함께 제공되는 프로젝트 문서(README.md)를 참고하세요.",
    },
  },

  legalDocument: {
    title: "오픈 소스 고지",
    lede: "Tavlin은 오픈 소스 소프트웨어로 만들어졌습니다. 이 페이지는 그 구성 요소와 라이선스를 나열합니다.",
    meta: {
      product: "제품",
      publisher: "배포자",
      noticeDate: "고지 날짜",
      noticeDateValue: "2026년 12월 17일",
    },
    summary: {
      title: "요약",
      p1: "Tavlin의 화면은 npm 패키지 next, react, react-dom, zustand, @dnd-kit, geist로 만들어졌고, 프로그램은 GTK, WebKitGTK, ICU와 여러 압축 라이브러리 같은 시스템 라이브러리를 사용합니다.",
      p2: "각 구성 요소는 자체 라이선스를 따릅니다. Tavlin 사용권 계약의 어떤 내용도 그 라이선스가 주는 권리를 제한하지 않습니다.",
    },
    sections: {
      commercialDistribution: {
        title: "Tavlin의 배포 방식",
        p1: `Tavlin은 ${MAKER_NAME}이(가) 자체 코드와 화면 파일을 담은 하나의 프로그램으로 제공합니다.`,
        p2: "아래 시스템 라이브러리는 프로그램에 복사되어 있지 않습니다. 운영체제가 컴퓨터에 설치한 버전을 사용합니다.",
        p3: "Tavlin을 다른 사람에게 전달할 때는 이 고지와 라이선스 전문을 함께 전달해야 합니다.",
      },
      permissiveLicenses: {
        title: "허용형 라이선스",
        p1: "화면 패키지: next 16.5.2와 그 클라이언트 런타임(MIT, 포함된 @swc/helpers: Apache-2.0), react 19.3.1, react-dom 19.3.1, scheduler 0.28.0(MIT), zustand 5.1.0(MIT), @dnd-kit/core 6.3.1, @dnd-kit/sortable 10.0.0, @dnd-kit/utilities 3.2.2, @dnd-kit/accessibility(MIT).",
        p2: "시스템 라이브러리: ICU(Unicode 라이선스), libarchive(BSD-2-Clause), expat(MIT), zlib(zlib 라이선스), bzip2(bzip2 라이선스, BSD 계열), xz/liblzma(퍼블릭 도메인), zstd(BSD-3-Clause), snappy(BSD-3-Clause), brotli(MIT), pugixml(MIT), nlohmann/json(MIT), OpenSSL libcrypto 3(Apache-2.0).",
      },
      attributionLicenses: {
        title: "추가 조건이 있는 라이선스",
        p1: "geist 1.10.0 패키지의 Geist Mono 글꼴은 SIL Open Font License 1.1에 따라 사용하며, 라이선스 전문은 화면 파일과 함께 licenses/geist-mono-OFL.txt로 제공됩니다.",
        p2: "GTK 3, GLib, WebKitGTK 4.1, libsoup 3는 GNU Lesser General Public License 2.1 이상에 따라 사용합니다(WebKitGTK 일부는 BSD 라이선스).",
      },
      sourceObligations: {
        title: "소스 코드",
        p1: "LGPL 라이브러리는 동적으로 링크되며 수정하지 않고 사용합니다. 호환되는 다른 버전으로 바꿀 수 있습니다. 소스 코드는 운영체제 배포판에서 구할 수 있습니다.",
        p2: "여기 나열한 모든 npm 패키지의 소스 코드는 npm 레지스트리에 공개되어 있고, Tavlin 자체 소스 코드는 프로젝트 저장소에 있습니다.",
      },
      optionalBinaries: {
        title: "추가 프로그램",
        p1: "Tavlin은 실행 중에 추가 프로그램, 플러그인, 글꼴을 내려받지 않습니다.",
        p2: "업데이트 구성 요소가 들어 있지만 스스로 업데이트를 확인하지 않으며 이 플랫폼에서는 업데이트를 설치할 수 없습니다.",
        p3: "Tavlin을 빌드할 때만 쓰는 도구(컴파일러, Node.js, TypeScript, 테스트 도구)는 프로그램에 포함되지 않습니다.",
      },
      customerRights: {
        title: "사용자의 권리",
        p1: "각 오픈 소스 구성 요소는 Tavlin과 별개로 해당 라이선스 조건에 따라 사용, 연구, 공유할 수 있습니다.",
        p2: "여기 있는 라이선스와 Tavlin 사용권 계약이 다르면, 해당 구성 요소에는 그 구성 요소의 라이선스가 적용됩니다.",
      },
    },
    licenseTextAvailability: {
      title: "라이선스 전문",
      p1: "라이선스 전문은 구성 요소와 함께 제공됩니다: 각 npm 패키지의 LICENSE 파일, 글꼴의 licenses/geist-mono-OFL.txt, Debian 시스템에서는 각 시스템 라이브러리의 /usr/share/doc/<패키지>/copyright.",
    },
  },

  eula: {
    title: "최종 사용자 사용권 계약",
    lede: "Tavlin을 사용하기 전에 이 조건을 읽어 주세요.",
    eyebrow: "사용권 계약",
    meta: {
      effectiveDate: "시행일",
      effectiveDateValue: "2026년 12월 17일",
      software: "소프트웨어",
      licensor: "사용권 허여자",
      contact: "연락처",
      website: "웹사이트",
    },
    sections: {
      licenseGrant: {
        title: "1. 사용권",
        p1: "개인 작업이나 업무를 위해 Tavlin을 여러 대의 컴퓨터에 설치하고 사용할 수 있습니다.",
        p2: "이 사용권은 Tavlin 자체 코드에 적용됩니다. 포함된 오픈 소스 구성 요소는 오픈 소스 고지에 나열된 자체 라이선스를 따릅니다.",
      },
      ownership: {
        title: "2. 소유권",
        p1: `Tavlin은 ${MAKER_NAME}의 저작물이며, 여기서 허락하지 않은 모든 권리는 그들에게 있습니다.`,
        p2: "사용자의 파일, 저장한 결과, 저장한 세트는 사용자의 것입니다.",
      },
      permittedUse: {
        title: "3. 허용되는 사용",
        p1: "자신의 데이터나 사용이 허락된 데이터를 열고, 정리하고, 거르고, 바꾸고, 요약하고, 저장할 수 있습니다.",
        p2: "백업용으로 프로그램의 사본을 보관할 수 있습니다.",
        p3: "Tavlin으로 만든 결과는 합법적인 모든 목적에 쓸 수 있습니다.",
      },
      restrictions: {
        title: "4. 제한",
        p1: "처리할 권리가 없는 데이터를 Tavlin으로 처리하지 마세요.",
        p2: "저작권 및 라이선스 고지를 지우거나 바꾸지 마세요.",
        p3: "바꾼 버전을 원래의 Tavlin이라고 내세우지 마세요.",
        p4: "Tavlin 자체를 자신의 제품으로 판매하지 마세요.",
        p5: "적용되는 법에 어긋나게 Tavlin을 사용하지 마세요.",
        p6: "포함된 구성 요소에는 이 제한보다 그 오픈 소스 라이선스가 우선합니다.",
      },
      userData: {
        title: "5. 사용자 데이터",
        p1: "Tavlin은 사용자의 컴퓨터에서만 작동하며 데이터를 어디에도 보내지 않습니다.",
        p2: "파일은 사용자가 고른 곳에서 읽고 씁니다. 기존 파일을 덮어쓰지 않습니다.",
        p3: "저장한 필터 세트와 그룹 세트는 사용자 데이터 폴더에 파일로 보관됩니다.",
        p4: "화면 설정은 사용자 폴더의 설정 파일에 보관됩니다.",
        p5: "데이터 백업은 사용자의 책임입니다.",
      },
      updates: {
        title: "6. 업데이트",
        p1: "Tavlin은 스스로 업데이트를 확인하지 않습니다.",
        p2: "새 버전이 있다면 있는 그대로, 이 계약이나 그 새 버전에 따라 제공됩니다.",
        p3: "누구도 업데이트나 지원을 제공할 의무가 없습니다.",
      },
      thirdParty: {
        title: "7. 제3자 구성 요소",
        p1: "Tavlin에는 다른 저작자의 오픈 소스 구성 요소가 들어 있고 이를 사용합니다.",
        p2: "그 구성 요소와 라이선스는 오픈 소스 고지(Legal 메뉴)에 나열되어 있습니다.",
      },
      noAdvice: {
        title: "8. 자문 아님",
        p1: "Tavlin은 도구이며, 그 결과는 재무, 법률, 의료 등 전문적인 조언이 아닙니다.",
        p2: "중요한 결과는 믿고 쓰기 전에 확인하세요.",
      },
      warranties: {
        title: "9. 보증 없음",
        p1: "Tavlin은 어떤 종류의 보증도 없이 \"있는 그대로\" 제공됩니다.",
        p2: "오류가 없거나 특정 목적에 맞는다는 보증은 없습니다.",
        p3: "이러한 배제를 허용하지 않는 법체계에서는 허용되는 범위까지만 적용됩니다.",
      },
      liability: {
        title: "10. 책임의 제한",
        p1: "법이 허용하는 범위에서, 저작자는 Tavlin을 사용하거나 사용할 수 없어서 생긴 어떤 손해에도 책임지지 않습니다.",
        p2: "여기에는 데이터 손실, 이익 손실, 업무 중단이 포함됩니다.",
        p3: "법으로 배제할 수 없는 책임은 영향을 받지 않습니다.",
        p4: "프로그램 사용의 위험은 사용자가 부담합니다.",
      },
      termination: {
        title: "11. 종료",
        p1: "조건을 어기면 이 사용권은 끝납니다.",
        p2: "사용권이 끝나면 Tavlin 사용을 멈추고 사본을 지우세요.",
        p3: "2, 8, 9, 10항은 종료 후에도 계속 적용됩니다.",
      },
      governingLaw: {
        title: "12. 적용 법률",
        p1: "이 계약은 특정 국가의 법이나 법원을 정하지 않습니다.",
        p2: "사용자가 사는 곳의 강행법, 특히 소비자 보호법은 어떤 경우에도 적용됩니다.",
      },
      changes: {
        title: "13. 변경",
        p1: "이 계약은 Tavlin의 이후 버전을 위해 바뀔 수 있습니다.",
        p2: "사용하는 프로그램에 표시된 버전이 그 프로그램에 적용됩니다.",
      },
      contact: {
        title: "14. 연락처",
        p1: "이 계약에 관한 문의: 프로젝트 문서를 참고하세요.",
        p2: "위에 적힌 주소는 실제 주소가 정해질 때까지 쓰는 자리 표시자입니다.",
      },
    },
  },
};
