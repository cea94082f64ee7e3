// The interface settings kept under "ui" in the settings file.

export interface UiSettings {
  dark_mode: boolean;
  auto_mode: boolean;
  filter_page: boolean;
  quick_mode: boolean;
  left_side: boolean;
  language: string;
  current_folder: string;
}

export const defaultUiSettings = (): UiSettings => ({
  dark_mode: false,
  auto_mode: false,
  filter_page: false,
  quick_mode: false,
  left_side: false,
  language: "en",
  current_folder: "",
});
